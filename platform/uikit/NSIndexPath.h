#pragma once
// An index path of a table (section, row), ordered by section then row.

#include <compare>

namespace platform::ui {

struct NSIndexPath {
    int section = 0;
    int row = 0;

    static NSIndexPath indexPathForRow(int row, int section) { return NSIndexPath{section, row}; }
    int item() const { return row; }

    friend bool operator==(const NSIndexPath&, const NSIndexPath&) = default;
    friend auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;
};

}  // namespace platform::ui

#pragma once
// What an editing panel (the post composer's text panel) and the rows of a tag list tell the
// screen that owns them. Every operation is optional: an owner overrides the ones it answers.
//   textChanged      the whole current text, after each change;
//   chooseTags       the member asked for the tag list, or a tag row changed a selection;
//   choosePlace      the member asked for a place;
//   chooseSMS        the SMS box's new state;
//   chooseDistance   a distance row changed the selection;
//   chooseFavoriteType  the favourite filter's new option (1 all, 2 favourited).

#include <cstdint>
#include <string>

namespace application {

class ECEditorDelegate {
  public:
    virtual ~ECEditorDelegate() = default;
    virtual void textChanged(const std::string& text) { (void)text; }
    virtual void chooseTags() {}
    virtual void choosePlace() {}
    virtual void chooseSMS(bool checked) { (void)checked; }
    virtual void chooseDistance() {}
    virtual void chooseFavoriteType(std::int32_t type) { (void)type; }
};

}  // namespace application

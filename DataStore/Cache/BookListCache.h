#pragma once
// BookListCache: the recommended books in bookList, keyed by bookID. Main thread only;
// failures leave the table as it was.

#include <cstdint>
#include <memory>
#include <vector>

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class BookList;

class BookListCache {
  public:
    // One row per book with the reply's timestamp; isDelete as the book has it.
    void upinsertBookListInfo(const std::vector<std::shared_ptr<BookList>>& books,
                              double timestamp);
    // The newest reply time of the live books, 0 when there is none.
    double getLatestBookListTime();
    // The lookup of one book, ready to step: its row (BookList::updateDataByData reads it) or
    // none. nullptr while the database is closed.
    std::unique_ptr<tpvlib::TpvStatement> booklistWithBookId(std::int32_t bookID);
};

}  // namespace datastore

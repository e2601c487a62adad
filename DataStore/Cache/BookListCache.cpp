#include "DataStore/Cache/BookListCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/BookList.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void BookListCache::upinsertBookListInfo(const std::vector<std::shared_ptr<BookList>>& books,
                                         double timestamp) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO bookList VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    for (const auto& book : books) {
        if (!book) continue;
        statement->bindInt32(book->bookID(), 1);
        statement->bindString(book->bookImage(), 2);
        statement->bindString(book->bookTitle(), 3);
        statement->bindString(book->bookCategory(), 4);
        statement->bindInt32(book->clientID(), 5);
        statement->bindInt32(book->informationType(), 6);
        statement->bindString(book->lastUpdateTime(), 7);
        statement->bindString(book->commendReason(), 8);
        statement->bindString(book->zipURL(), 9);
        statement->bindInt32(book->sortOrder(), 10);
        statement->bindInt32(book->reader(), 11);
        statement->bindInt32(book->linkType(), 12);
        statement->bindString(book->link(), 13);
        statement->bindInt32(book->comment(), 14);
        statement->bindString(book->title(), 15);
        statement->bindDouble(timestamp, 16);
        statement->bindInt32(book->isDelete(), 17);
        statement->step();
        statement->reset();
    }
}

double BookListCache::getLatestBookListTime() {
    return cachequeries::firstDouble(
        "select timestamp from bookList where isDelete = 0  order by timestamp desc limit 1");
}

std::unique_ptr<TpvStatement> BookListCache::booklistWithBookId(std::int32_t bookID) {
    auto statement = TpvDBConnection::statementWithQuery("select * from bookList where bookID = ?");
    if (statement) statement->bindInt32(bookID, 1);
    return statement;
}

}  // namespace datastore

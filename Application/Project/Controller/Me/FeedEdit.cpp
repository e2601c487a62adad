#include "Application/Project/Controller/Me/FeedEdit.h"

namespace application {

FeedEdit& FeedEdit::shared() {
    // A function-local static is made once, under the language's own lock.
    static FeedEdit instance;
    return instance;
}

}  // namespace application

// The post, tag and member entities: made by name in the per-run context, their attributes kept
// in their kinds so that fetches by id, sorts and section keys find what the screens set.

#include <gtest/gtest.h>

#include "DataStore/Entity/Alumni.h"
#include "DataStore/Entity/Comment.h"
#include "DataStore/Entity/ComposerTag.h"
#include "DataStore/Entity/Distance.h"
#include "DataStore/Entity/Place.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/Tag.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;
using platform::FetchRequest;
using platform::Value;
using tpvlib::TpvCoreDataUtils;

namespace {

// Adds nothing to EntityTest; it gives these tests their own suite name and the shared context_.
class DataStorePostTagMemberEntities : public datastore_test::EntityTest {};

// The untyped insert returns a base pointer, so the cast gives null, and the check fails, when a
// name makes an object of some other class.
TEST_F(DataStorePostTagMemberEntities, EachEntityIsMadeByNameAsItsOwnClass) {
    EXPECT_TRUE(std::dynamic_pointer_cast<Post>(context_->insert("Post")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Comment>(context_->insert("Comment")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Tag>(context_->insert("Tag")));
    EXPECT_TRUE(std::dynamic_pointer_cast<ComposerTag>(context_->insert("ComposerTag")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Place>(context_->insert("Place")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Distance>(context_->insert("Distance")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Alumni>(context_->insert("Alumni")));
}

TEST_F(DataStorePostTagMemberEntities, TagsAreFoundByIdAndSortedByOrderAfterASave) {
    // The order values 3, 1, 2 follow neither insertion nor id. The empty name has to stay
    // distinct from an unset one, and 5000000000 exceeds the largest unsigned 32-bit number,
    // 4294967295.
    const struct {
        int id;
        const char* name;
        int order;
        std::int64_t group;
    } tags[] = {{7, "供应", 3, 5000000000LL}, {8, "需求", 1, 12}, {9, "", 2, -1}};
    for (const auto& t : tags) {
        auto tag = context_->insert<Tag>(Tag::kEntityName);
        tag->setTagId(t.id);
        tag->setTagName(std::string(t.name));
        tag->setOrder(t.order);
        tag->setGroupId(t.group);
    }
    ASSERT_TRUE(TpvCoreDataUtils::saveMOCChange(context_));

    // The fetch returns a base pointer; the cast is needed to reach the typed getters.
    auto found = std::dynamic_pointer_cast<Tag>(
        TpvCoreDataUtils::fetchObjectFromMOC(context_, "Tag", FetchRequest::equals("tagId", 7)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tagName(), "供应");
    // Item ids are 64-bit on the service: one past 32 bits survives.
    EXPECT_EQ(found->groupId(), 5000000000LL);
    // The comparison inside the fetch must be 64-bit as well, not just the stored attribute.
    EXPECT_TRUE(TpvCoreDataUtils::objectInMOC(context_, "Tag",
                                              FetchRequest::equals("groupId", 5000000000LL)));

    // true sorts ascending, so orders 1, 2, 3 give the ids 8, 9, 7.
    auto sorted = TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(context_, "Tag", std::nullopt,
                                                                 {{"order", true}});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->value("tagId").intValue(), 8);
    EXPECT_EQ(sorted[1]->value("tagId").intValue(), 9);
    EXPECT_EQ(sorted[2]->value("tagId").intValue(), 7);
    // A name set to an empty text comes back as an empty text and not as nothing.
    EXPECT_EQ(std::dynamic_pointer_cast<Tag>(sorted[1])->tagName(), "");
}

TEST_F(DataStorePostTagMemberEntities, FractionsStayFractionsAndTextsStayTexts) {
    // Latitude is a number on Post but a text on Alumni, so the two entities cannot share code
    // that reads it by kind.
    auto post = context_->insert<Post>(Post::kEntityName);
    post->setLatitude(31.2304);
    post->setLongitude(121.4737);
    post->setPostId(std::string("0012"));
    auto alumni = context_->insert<Alumni>(Alumni::kEntityName);
    alumni->setLatitude(std::string("31.2304"));
    alumni->setUserId(std::string("007"));
    alumni->setNotReadMsgCount(3);
    auto distance = context_->insert<Distance>(Distance::kEntityName);
    distance->setValueFloat(0.5);
    distance->setValueString(std::string("500m"));

    EXPECT_DOUBLE_EQ(post->value("latitude").doubleValue(), 31.2304);
    EXPECT_DOUBLE_EQ(post->longitude(), 121.4737);
    // An id that is a text keeps its leading zeros.
    EXPECT_EQ(post->value("postId").stringValue(), "0012");
    EXPECT_TRUE(alumni->value("latitude").isString());
    EXPECT_EQ(alumni->userId(), "007");
    EXPECT_EQ(alumni->value("notReadMsgCount").intValue(), 3);
    // 0.5 has an exact binary form, so the result does not depend on whether the attribute is a
    // float or a double.
    EXPECT_DOUBLE_EQ(distance->valueFloat(), 0.5);
    // Unset attributes read as nothing rather than as an empty text.
    EXPECT_EQ(alumni->userName(), std::nullopt);
    // An unset number reads as 0 and cannot be told from one set to 0, whereas an unset text gives
    // nullopt.
    EXPECT_EQ(post->commentCount(), 0);
}

}  // namespace

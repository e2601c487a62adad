// The user profile model: reading a reply entry, the text shown for a property and the two
// flattened forms.

#include <gtest/gtest.h>

#include <optional>

#include "Application/Project/Model/UserProfileForms.h"
#include "platform/foundation/Value.h"

using application::PropertyList;
using application::UserProfile;
using application::UserProfileForms;
using platform::Value;

namespace {

// Builds one property of control type 3, the type whose value names an option by id. The value is
// text while the option ids are numbers, so a match has to compare "2" with 2. Options keep the
// order given and repeated ids are kept, which the "last" case of DisplayedValues rests on.
Value choice(const char* value, std::initializer_list<std::pair<int, const char*>> options) {
    Value list = Value::array();
    for (const auto& [id, text] : options)
        list.append(Value::dictionary({{"optionLookupID", id}, {"optionValue", text}}));
    return Value::dictionary({{"propertyName", "职位"},
                              {"propertyValue", value},
                              {"controlType", 3},
                              {"displayIndex", 4},
                              {"optionList", list}});
}

// A reply entry with three properties in two groups. It mixes the forms a number can arrive in:
// isFriend is the text "1", isDelete a JSON null, isActivation the text "<null>", minLength the
// text "2" and the second propertyValue a bare 2. Several tests count on these values, so a change
// here moves their expected results too.
Value profileEntry() {
    // The result is dereferenced without a check, so this text has to stay valid JSON.
    return *Value::fromJSON(R"({
      "userID": 42, "isFriend": "1", "isDelete": null, "isActivation": "<null>", "initial": "Z",
      "propertyGroup": [
        {"propertyGroupID": 1, "propertyList": [
          {"propertyName": "姓名", "propertyValue": "张三", "controlType": 1, "displayIndex": 1,
           "isRequired": true, "maxLength": 20, "minLength": "2", "optionList": null,
           "regularExpression": "^.+$", "userPropertyClientID": 11, "childUserPropertyClientID": 0,
           "defaultValue": ""},
          {"propertyName": "职位", "propertyValue": 2, "controlType": 3, "displayIndex": 2,
           "optionList": [{"optionLookupID": 1, "optionValue": "经理"},
                          {"optionLookupID": 2, "optionValue": "总监"},
                          {"optionLookupID": 3, "optionValue": "顾问"}]}]},
        {"propertyGroupID": 2, "propertyList": [
          {"propertyName": "电话", "propertyValue": "138", "controlType": 1, "displayIndex": 1}]}]
    })");
}

TEST(AppUserProfileTest, ReplyEntryFillsTheModel) {
    UserProfile profile = UserProfileForms::profileFromReply(profileEntry());
    EXPECT_EQ(profile.userID(), 42);
    EXPECT_EQ(profile.isFriend(), 1);
    // A JSON null and the text "<null>" both read as 0 for a number, while the text "1" above
    // reads as 1.
    EXPECT_EQ(profile.isDelete(), 0);
    EXPECT_EQ(profile.isActivation(), 0);
    EXPECT_EQ(profile.firstChar(), "Z");
    // The assertion ends the test before the indexing below could run past the end of a shorter
    // list.
    ASSERT_EQ(profile.propertyGroups().size(), 2u);
    const PropertyList& name = profile.propertyGroups()[0].propertyLists()[0];
    EXPECT_TRUE(name.isRequired());
    EXPECT_EQ(name.maxLength(), 20);
    EXPECT_EQ(name.minLength(), 2);
    EXPECT_EQ(name.userPropertyClientID(), 11);
    // This property's optionList is a JSON null, which reads as an empty list.
    EXPECT_TRUE(name.optionLists().empty());
    EXPECT_EQ(profile.propertyGroups()[0].propertyLists()[1].optionLists().size(), 3u);

}

TEST(AppUserProfileTest, TheIndexLetterIsTakenOnlyFromAUsableInitial) {
    struct Case {
        const char* what;
        std::optional<Value> initial;  // nullopt: the key is missing
        std::optional<std::string> letter;
    } cases[] = {
        {"missing", std::nullopt, std::nullopt},
        {"JSON null", Value(nullptr), std::nullopt},
        {"the text <null>", Value("<null>"), std::nullopt},
        {"the word null", Value("null"), "null"},
        {"a letter", Value("W"), "W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is built anew for each case, because the case then sets or removes its
        // "initial" key.
        Value record = profileEntry();
        if (c.initial)
            record.set("initial", *c.initial);
        else
            record.remove("initial");
        // Both sides may hold no letter, so a missing letter is told apart from an empty one. The
        // text "<null>" counts as no letter, but the word "null" is ordinary text and is kept.
        EXPECT_EQ(UserProfileForms::profileFromReply(record).firstChar(), c.letter);
    }
}

// A property's texts are the reply's own; a JSON null or a missing key reads as no text.
TEST(AppUserProfileTest, PropertyTextsAreTakenAsTheReplyGivesThem) {
    struct Case {
        const char* what;
        std::optional<Value> given;  // nullopt: the key is missing
        std::string read;
    } cases[] = {
        {"missing", std::nullopt, ""},
        {"JSON null", Value(nullptr), ""},
        {"the text <null>", Value("<null>"), "<null>"},
        {"the word null", Value("null"), "null"},
        {"a value", Value("张三"), "张三"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Control type 1 shows its value as it stands, so the displayed text below can be compared
        // with the text given, although the property has an option list as well.
        Value property = Value::dictionary({{"controlType", 1}});
        Value option = Value::dictionary({{"optionLookupID", 1}});
        for (const char* key :
             {"propertyName", "propertyValue", "defaultValue", "regularExpression"})
            if (c.given) property.set(key, *c.given);
        // The option gets its text before it goes into the list, so the list holds the finished
        // option.
        if (c.given) option.set("optionValue", *c.given);
        property.set("optionList", Value::array({option}));
        // Properties are read through the nesting propertyGroup, then propertyList, so a single
        // property needs both wrappers. The other keys of the entry may be absent.
        Value wrapped = Value::dictionary(
            {{"propertyGroup",
              Value::array({Value::dictionary({{"propertyList", Value::array({property})}})})}});
        UserProfile profile = UserProfileForms::profileFromReply(wrapped);
        const PropertyList& read = profile.propertyGroups().at(0).propertyLists().at(0);
        EXPECT_EQ(read.propertyName(), c.read);
        EXPECT_EQ(read.propertyValue(), c.read);
        EXPECT_EQ(read.defaultValue(), c.read);
        EXPECT_EQ(read.regularExpression(), c.read);
        EXPECT_EQ(read.optionLists().at(0).optionValue(), c.read);
        EXPECT_EQ(UserProfileForms::displayedValue(read), c.read);
    }
}

// The value "2" picks the second of three options, and "9" matches none and shows nothing. When
// two options share id 2 the later one wins. The last case has control type 1: its option with id
// 2 is passed over and the value "2" itself is shown.
TEST(AppUserProfileTest, DisplayedValues) {
    struct Case {
        Value property;
        const char* shown;
    } cases[] = {
        {choice("2", {{1, "经理"}, {2, "总监"}, {3, "顾问"}}), "总监"},
        {choice("9", {{1, "经理"}, {2, "总监"}}), ""},
        {choice("2", {{2, "first"}, {2, "last"}}), "last"},
        {Value::dictionary({{"propertyValue", "2"},
                            {"controlType", 1},
                            {"optionList", Value::array({Value::dictionary(
                                               {{"optionLookupID", 2}, {"optionValue", "x"}})})}}),
         "2"},
    };
    for (const Case& c : cases) {
        Value wrapped = Value::dictionary(
            {{"propertyGroup",
              Value::array({Value::dictionary({{"propertyList", Value::array({c.property})}})})}});
        UserProfile profile = UserProfileForms::profileFromReply(wrapped);
        EXPECT_EQ(UserProfileForms::displayedValue(profile.propertyGroups()[0].propertyLists()[0]),
                  c.shown);
    }
}

TEST(AppUserProfileTest, FlattenedForms) {
    UserProfile profile = UserProfileForms::profileFromReply(profileEntry());
    auto groups = UserProfileForms::contactGroups(profile);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].names(), (std::vector<std::string>{"姓名", "职位"}));
    // The stored value is the number 2, and the flattened form holds the text of option 2 instead.
    // Names and values run in parallel, so index 1 is the same property in both lists.
    EXPECT_EQ(groups[0].values(), (std::vector<std::string>{"张三", "总监"}));
    EXPECT_EQ(groups[1].values(), (std::vector<std::string>{"138"}));

    // The rows run through the groups in order, one for each property: 2 from the first group and
    // 1 from the second make 3, so rows[1] is the second property of group 1 and rows[2] opens
    // group 2. The user's id and flags are repeated on the row.
    auto rows = UserProfileForms::storedRows(profile);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].userId(), 42);
    EXPECT_EQ(rows[1].groupId(), 1);
    EXPECT_EQ(rows[1].displayIndex(), 2);
    EXPECT_EQ(rows[1].propName(), "职位");
    EXPECT_EQ(rows[1].propValue(), "总监");
    EXPECT_EQ(rows[1].isFriend(), 1);
    EXPECT_EQ(rows[1].isDelete(), 0);
    EXPECT_EQ(rows[2].groupId(), 2);

    // An entry with no propertyGroup key gives a profile without groups, and both flattened forms
    // come out empty.
    UserProfile empty = UserProfileForms::profileFromReply(Value::dictionary({{"userID", 1}}));
    EXPECT_TRUE(UserProfileForms::contactGroups(empty).empty());
    EXPECT_TRUE(UserProfileForms::storedRows(empty).empty());
}

}  // namespace

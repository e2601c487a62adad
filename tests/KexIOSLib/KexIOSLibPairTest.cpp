#include <gtest/gtest.h>

#include "KexIOSLib/base/Pair.h"
#include "testing/LogCapture.h"

using KexIOSLib::Pair;
using KexIOSLib::PairPtr;
using platform::Value;

TEST(KexIOSLibPairTest, ListFromArrayWalksAndReportsOutOfRange) {
    testing::LogCapture log;
    PairPtr list = Pair::listFromArray({Value("a"), Value(2), Value("c")});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listSize(), 3);
    EXPECT_EQ(std::get<Value>(*list->elem(2)), Value("c"));
    EXPECT_EQ(list->elemInt(1), 2);

    std::string error;
    EXPECT_EQ(list->elem(3, &error), std::nullopt);
    EXPECT_EQ(error, "Element index out of range of Pair list!");
    error.clear();
    EXPECT_FALSE(list->set(5, Value("x"), &error));
    EXPECT_EQ(error, Pair::kOutOfRange);
    // Nothing changed by the failed set.
    EXPECT_EQ(list->description(), "Pair<a,Pair<2,Pair<c,(null)>>>");
    EXPECT_EQ(list->elem(-1), std::nullopt);
    EXPECT_EQ(log.count("Element index out of range of Pair list!"), 3u);

    EXPECT_EQ(Pair::listFromArray({}), nullptr);
}

TEST(KexIOSLibPairTest, SettingElements) {
    PairPtr list = Pair::listWithSize(3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listSize(), 3);
    EXPECT_TRUE(KexIOSLib::isAbsent(*list->elem(2)));
    EXPECT_TRUE(list->setIntValue(0, 42));
    EXPECT_TRUE(list->setBoolValue(1, true));
    EXPECT_TRUE(list->set(2, Value("z")));
    EXPECT_EQ(list->elemInt(0), 42);
    EXPECT_TRUE(list->elemBool(1));
    EXPECT_TRUE(list->setWithElem(1, 2));
    EXPECT_EQ(std::get<Value>(*list->elem(1)), Value("z"));
    EXPECT_FALSE(list->setWithElem(0, 7));
    EXPECT_EQ(list->elemInt(0), 42);

    EXPECT_EQ(Pair::listWithSize(0), nullptr);
    EXPECT_EQ(Pair::listWithSize(1)->listSize(), 1);
}

TEST(KexIOSLibPairTest, ListOfObjectsAndEmptyList) {
    PairPtr empty = Pair::list({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->listSize(), 1);
    EXPECT_TRUE(KexIOSLib::isAbsent(empty->car()));
    EXPECT_TRUE(KexIOSLib::isAbsent(empty->cdr()));
    EXPECT_EQ(empty->description(), "Pair<(null),(null)>");

    PairPtr inner = Pair::consIntAndInt(1, 2);
    PairPtr list = Pair::list({Value("x"), inner});
    EXPECT_EQ(list->listSize(), 2);
    EXPECT_TRUE(list->hasRest());
    EXPECT_TRUE(list->rest()->hasCar(Pair::Kind::Pair));
    EXPECT_FALSE(list->rest()->hasRest());
    EXPECT_EQ(list->description(), "Pair<x,Pair<Pair<1,2>,(null)>>");
}

TEST(KexIOSLibPairTest, ConsHelpersAndKinds) {
    PairPtr p = Pair::consInt(5, Value("tail"));
    EXPECT_EQ(p->carInt(), 5);
    EXPECT_TRUE(p->hasCar(Pair::Kind::Number));
    EXPECT_TRUE(p->hasCdr(Pair::Kind::String));
    EXPECT_FALSE(p->hasCdr(Pair::Kind::Number));
    EXPECT_FALSE(p->hasRest());
    // A pair whose cdr is a number is a one-element list: index 1 is out of range.
    std::string error;
    EXPECT_EQ(Pair::consIntAndInt(1, 2)->elem(1, &error), std::nullopt);
    EXPECT_EQ(error, Pair::kOutOfRange);

    PairPtr b = Pair::consBool(true, PairPtr());
    EXPECT_TRUE(b->carBool());
    EXPECT_FALSE(b->hasCdr(Pair::Kind::Pair));
    EXPECT_TRUE(KexIOSLib::isAbsent(b->cdr()));
    b->setCdr(Value(0));
    EXPECT_FALSE(b->cdrBool());
    EXPECT_EQ(b->cdrInt(), 0);
}

TEST(KexIOSLibPairTest, EqualityNeedsPresentReferences) {
    // Separately built lists differ: their last cdrs are absent.
    PairPtr a = Pair::listFromArray({Value(1), Value(2)});
    PairPtr b = Pair::listFromArray({Value(1), Value(2)});
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*a));

    // With every reference present, equal contents compare equal (numbers by value).
    EXPECT_TRUE(Pair::consIntAndInt(1, 2)->isEqual(*Pair::cons(Value(1.0), Value(2))));
    EXPECT_FALSE(Pair::consIntAndInt(1, 2)->isEqual(*Pair::consIntAndInt(1, 3)));
    PairPtr x = Pair::cons(Value("k"), Pair::consIntAndInt(1, 2));
    PairPtr y = Pair::cons(Value("k"), Pair::consIntAndInt(1, 2));
    EXPECT_TRUE(x->isEqual(*y));
    EXPECT_FALSE(x->isEqual(*Pair::cons(Value("k"), Value(1))));

    struct Derived : Pair {
        using Pair::Pair;
    };
    Derived d(Value(1), Value(2));
    EXPECT_FALSE(Pair::consIntAndInt(1, 2)->isEqual(d));
}

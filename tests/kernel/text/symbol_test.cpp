// The symbol table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "rux.h"
#include "common/unique_name.h"
#include "kernel/text/symbol.h"
#include "kernel/text/symbol_names.h"
#include "tools/console.h"

namespace {

// Checks interning, by which gensym turns equal texts into one t_symbol whose address stands for
// the text, so the tests mostly compare pointers. They cover the hash, the pre-made symbols and
// the common table read by slot, the digits put in place of three leading dashes, the cut of long
// names, and use from several threads. The table is shared by the whole process, so tests that
// count symbols make names through unique_name, and the SymbolContext fixture resets the context
// after each test.
TEST(Symbol, EqualTextsGiveOneSymbol) {
    std::string a = "some_name", b = "some_name";
    t_symbol *s = gensym(a.c_str());
    EXPECT_EQ(s, gensym(b.c_str()));
    EXPECT_STREQ(s->name, "some_name");
    EXPECT_NE(s->name, a.c_str()) << "the text is copied";
    EXPECT_EQ(s->thing, nullptr);
}

TEST(Symbol, OnlyTheFirstEightCharactersAreHashed) {
    // The texts agree in "abcdefgh" and differ from the ninth character on. Their hashes are
    // equal, so the lookup has to compare whole texts to keep the two symbols apart.
    EXPECT_EQ(rux::symbol_hash("abcdefghXYZ"), rux::symbol_hash("abcdefghQRS"));
    t_symbol *a = gensym("abcdefghXYZ");
    t_symbol *b = gensym("abcdefghQRS");
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->name, "abcdefghXYZ");
    EXPECT_STREQ(b->name, "abcdefghQRS");
}

// From a start of 1, each character is added and the sum is then multiplied by it. "a" gives (1 +
// 97) * 97 = 9506, "ab" gives (9506 + 98) * 98 = 941192, and the byte 0xE9 gives (1 - 23) * -23 =
// 506.
TEST(Symbol, HashValues) {
    struct Case {
        const char *name;
        uint32_t hash;
    } cases[] = {
        {"", 1},
        {"a", (1u + 97u) * 97u},
        {"ab", (((1u + 97u) * 97u) + 98u) * 98u},
        // characters are signed: 0xE9 counts as -23
        {"\xe9", static_cast<uint32_t>((1 - 23) * -23)},
    };
    for (const Case &c : cases) EXPECT_EQ(rux::symbol_hash(c.name), c.hash) << c.name;
}

TEST(Symbol, EmptySymbolIsStaticAndInTheTable) {
    t_symbol *empty = gensym("");
    EXPECT_EQ(empty, rux::g_syms.s_nothing);
    t_common_symbols_table *table = common_symbols_gettable();
    EXPECT_EQ(table->s_nothing, empty);
    // Reads the same symbol by its slot, counted in pointer sizes from the start of the table, to
    // tie the field to its position.
    EXPECT_EQ(*reinterpret_cast<t_symbol **>(reinterpret_cast<char *>(table) + sizeof(void *) * 921), empty);
}

TEST(Symbol, ShortcutsPointAtStaticRecords) {
    EXPECT_EQ(gensym("int"), rux::g_syms.s_int);
    EXPECT_EQ(gensym("bang"), rux::g_syms.s_bang);
    EXPECT_EQ(gensym("monitor"), rux::g_syms.s_monitor);
    EXPECT_EQ(gensym("f"), rux::g_syms.s_f);
    EXPECT_STREQ(rux::g_syms.s_ft2->name, "ft2");
}

TEST(CommonSymbols, TableIsBuiltOnceWithItsOrder) {
    t_common_symbols_table *table = common_symbols_gettable();
    // A second call answers the same table, so callers may keep the pointer.
    EXPECT_EQ(table, common_symbols_gettable());
    EXPECT_EQ(table->version, 500);
    struct Case {
        size_t index;
        const char *name;
    } cases[] = {{1, "_preset"}, {60, "atom"}, {66, "attr_gettarget"}, {108, "box"}, {815, "ruxclass"},
                 {903, "nobox"}, {921, ""}, {1454, "Sans Serif"}};
    auto *base = reinterpret_cast<char *>(table);
    for (const Case &c : cases) {
        // Slot 0 is not a symbol; the symbols start one pointer size into the table, which makes
        // index 1 the first of them.
        t_symbol *s = *reinterpret_cast<t_symbol **>(base + sizeof(void *) * c.index);
        EXPECT_EQ(s, gensym(c.name)) << c.index;
    }
    EXPECT_EQ(table->s_box, gensym("box"));
    // Two fields of one text hold the same symbol.
    EXPECT_EQ(table->s_delete, table->s_delete_2);
    // The total size pins the layout, so a field added or dropped shows up here even if the
    // sampled slots still match.
    EXPECT_EQ(sizeof(t_common_symbols_table), sizeof(void *) * 1455);
}

// Every pre-made name is found where it was filed: a static name gives its static record (which
// points at the static text; the first of two equal names wins), and every entry of the common
// table is the symbol gensym gives for its text.
TEST(CommonSymbols, EveryPremadeNameIsFoundByItsText) {
    std::map<std::string, const char *> first;
    // emplace leaves an existing key alone, so for a name that occurs twice the map keeps the
    // pointer of the first record.
    for (size_t i = 0; i < rux::kStaticSymbolCount; ++i) first.emplace(rux::static_symbol_name(i), rux::static_symbol_name(i));
    // Both sides are char pointers, so this compares addresses and not texts. The lookup uses the
    // map's own copy of the text, so the record must be found by its characters.
    for (const auto &[text, stored] : first) EXPECT_EQ(gensym(text.c_str())->name, stored) << text;
    auto **entries = reinterpret_cast<t_symbol **>(reinterpret_cast<char *>(common_symbols_gettable()) + sizeof(void *));
    for (size_t i = 0; i < rux::kCommonSymbolCount; ++i) {
        ASSERT_NE(entries[i], nullptr) << i;
        EXPECT_STREQ(entries[i]->name, rux::common_symbol_name(i));
        EXPECT_EQ(entries[i], gensym(rux::common_symbol_name(i))) << rux::common_symbol_name(i);
    }
}

class SymbolContext : public ::testing::Test {
protected:
    // The flag and the context are global: left on, they would rewrite names with three leading
    // dashes in later tests.
    void TearDown() override {
        utils_usecontext(0);
        utils_setcontext(nullptr, 0);
    }
};

// The context is written as three digits: 7 gives "007", 12 gives "012", and 1234 keeps its last
// three, "234". Exactly three leading dashes are needed, so two or four stay as they are, and so
// does the name when the flag is off.
TEST_F(SymbolContext, ThreeDashesTakeTheContextDigits) {
    struct Case {
        bool use;
        long context;
        std::string name;
        std::string expect;
    } cases[] = {
        {true, 7, "---abc", "007abc"}, {true, 7, "----abc", "----abc"}, {true, 12, "---", "012"},
        {true, 1234, "---x", "234x"},   {false, 7, "---abc", "---abc"}, {true, 7, "--abc", "--abc"},
    };
    for (const Case &c : cases) {
        utils_usecontext(c.use ? 1 : 0);
        utils_setcontext(nullptr, c.context);
        EXPECT_STREQ(gensym(c.name.c_str())->name, c.expect.c_str()) << c.name;
    }
}

TEST_F(SymbolContext, UsecontextAnswersThePreviousFlag) {
    EXPECT_EQ(utils_usecontext(1), 0);
    // The flag is kept as 0 or 1, so setting 5 later reads back as 1.
    EXPECT_EQ(utils_usecontext(5), 1);
    EXPECT_EQ(utils_usecontext(0), 1);
    EXPECT_EQ(utils_usecontext(0), 0);
}

TEST_F(SymbolContext, OverlongNamesAreLeftUnchanged) {
    utils_usecontext(1);
    utils_setcontext(nullptr, 3);
    // Three characters plus 32764 make 32767, the longest name kept. One more makes 32768, which
    // loses the replacement and its last character but keeps its dashes.
    std::string fits = "---" + std::string(32764, 'k');
    std::string too_long = "---" + std::string(32765, 'q');
    EXPECT_EQ(std::string(gensym(fits.c_str())->name), "003" + std::string(32764, 'k'));
    // Not rewritten; cut to the longest name the table keeps.
    EXPECT_EQ(std::string(gensym(too_long.c_str())->name), too_long.substr(0, 32767));
}

TEST(Symbol, VeryLongNamesAreCut) {
    std::string name(40000, 'z');
    name[0] = 'L';
    t_symbol *s = gensym(name.c_str());
    EXPECT_EQ(std::strlen(s->name), 32767u);
    EXPECT_EQ(gensym(name.c_str()), s);
    // The full name and the name already cut find one symbol, so two long names that differ only
    // beyond 32767 characters are the same symbol.
    EXPECT_EQ(gensym(name.substr(0, 32767).c_str()), s);
}

TEST(Symbol, NamesKeepTheirAddressesAcrossBlocksAndArenas) {
    std::vector<t_symbol *> made;
    std::vector<std::string> names;
    // 400 records need more than two blocks, and 400 texts of 300 bytes several arenas.
    for (int i = 0; i < 400; ++i) {
        names.push_back("arena_" + std::to_string(i) + "_" + std::string(300, static_cast<char>('a' + i % 26)));
        made.push_back(gensym(names.back().c_str()));
    }
    // Checked after all the names are made, so a record or text moved by later growth would be
    // noticed.
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(std::string(made[i]->name), names[i]);
        EXPECT_EQ(gensym(names[i].c_str()), made[i]);
    }
}

TEST(Symbol, StatsCountsEverySymbolAndPostsTheStaticCount) {
    long before = symbol_stats();
    for (int i = 0; i < 5; ++i) gensym(ruxtest::unique_name("stats_probe_").c_str());
    // The first symbol_stats call may have posted its own line, so the console is emptied to leave
    // the second call's line alone.
    rux::console_pending_clear();
    EXPECT_EQ(symbol_stats(), before + 5);
    auto lines = rux::console_pending();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "1973 static symbols");
}

TEST(Symbol, InterningIsThreadSafe) {
    constexpr int kThreads = 8, kNames = 3000;
    std::vector<std::vector<t_symbol *>> seen(kThreads, std::vector<t_symbol *>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i) {
                // 7 shares no factor with 3000, so each thread visits every k once, and 13 shifts
                // the start: thread 0 begins at name 0, thread 1 at name 13.
                int k = (i * 7 + t * 13) % kNames;  // a different order on each thread
                // Each thread writes to its own row, so the results need no lock; gensym is the
                // only shared step.
                seen[t][k] = gensym(("threaded_" + std::to_string(k)).c_str());
            }
        });
    for (auto &th : threads) th.join();
    for (int k = 0; k < kNames; ++k) {
        t_symbol *expect = gensym(("threaded_" + std::to_string(k)).c_str());
        EXPECT_STREQ(expect->name, ("threaded_" + std::to_string(k)).c_str());
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(seen[t][k], expect) << k;
    }
}

// Names sharing their first eight characters (numbered keys, scripting names) are looked up
// without walking each other; while a writer files enough of them to make the table grow
// several times, readers on other threads keep finding the names made before, at the same
// addresses, and every name stays distinct.
TEST(Symbol, ManyNamesOfOnePrefixStayDistinctAndFoundWhileTheTableGrows) {
    const std::string stem = ruxtest::unique_name("shared_prefix_run_") + "_";
    constexpr int kEarly = 2000, kLate = 60000;
    std::vector<t_symbol *> early;
    for (int i = 0; i < kEarly; ++i) early.push_back(gensym((stem + std::to_string(i)).c_str()));
    // Counted after the early names exist. The readers ask only for those, so just the writer's
    // 60000 names may raise the count.
    const long before = symbol_stats();
    std::atomic<bool> done{false};
    std::atomic<long> misses{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            while (!done.load()) {
                // Starting at r with a step of 7, the three readers ask for different names. They
                // only read early, which no longer changes once they run.
                for (int i = r; i < kEarly; i += 7)
                    if (gensym((stem + std::to_string(i)).c_str()) != early[i]) ++misses;
            }
        });
    std::vector<t_symbol *> late;
    for (int i = kEarly; i < kEarly + kLate; ++i) late.push_back(gensym((stem + std::to_string(i)).c_str()));
    // Raised after the last new name, so the readers stay at work during the whole growth.
    done = true;
    for (auto &th : readers) th.join();
    EXPECT_EQ(misses.load(), 0);
    rux::console_pending_clear();
    EXPECT_EQ(symbol_stats(), before + kLate) << "each new name made one symbol";
    rux::console_pending_clear();
    for (int i = 0; i < kLate; ++i) {
        ASSERT_EQ(gensym((stem + std::to_string(kEarly + i)).c_str()), late[i]) << i;
        ASSERT_EQ(std::string(late[i]->name), stem + std::to_string(kEarly + i));
    }
}

}  // namespace

namespace {

// A buffer that holds another name each time is no shortcut to the name it held before: each
// text finds its own symbol, also a text that is the start of the one before.
TEST(SymbolRecent, ANameBufferReusedForOtherTextsFindsEachTextsSymbol) {
    const char *texts[] = {"recent_alpha", "recent_beta", "recent_bet", "recent_beta", "", "recent_alpha"};
    char buffer[32];
    for (const char *text : texts) {
        std::strcpy(buffer, text);
        t_symbol *s = gensym(buffer);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, text);
        // The std::string copy has another address than the buffer, so both ways of asking must
        // agree on the symbol.
        EXPECT_EQ(s, gensym(std::string(text).c_str())) << text;
    }
}

}  // namespace

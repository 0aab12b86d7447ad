/*
 * Hive text in Wine's format goes through a PrefixFixture into a throwaway prefix, a Registry
 * taken from p.host() reads it, and lookups by hive, key path and view are compared with what was
 * written. A hive has to be written before the Registry is taken. Key and value pointers come out
 * of that Registry, so it stays in a local while they are used. A null pointer stands for an
 * absent key or value, and an empty optional for a value that has no text.
 */
#include "platform/registry.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/prefix_fixture.hpp"

namespace quillmar::platform {
namespace {

using namespace std::string_literals;

using store_testing::PrefixFixture;

// Each value form Wine writes, read back as type and text.
TEST(Registry, ValueFormsAndTheirText) {
    PrefixFixture p;
    // In a raw string the backslashes reach the file as typed, so the doubled ones are the hive's
    // own escapes. The hex forms carry UTF-16 little endian: 25,00,41,00,25,00,00,00 is "%A%" and
    // its terminator. 3d,d8 is 0xD83D, a high surrogate with no low half after it.
    p.machine_hive(R"([Software\\Values] 1700000000
#time=1d9a0b0c0d0e0f0
"Sz"="C:\\Program Files (x86)\\Steam"
"Quoted"="say \"hi\"\ttab"
"Escaped"="caf\x00e9 \x4e2d"
"Expand"=str(2):"%ProgramFiles(x86)%\\Steam"
"MultiStr"=str(7):"one\0two\0"
"ExpandHex"=hex(2):25,00,41,00,25,00,00,00
"MultiHex"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00
"Long"=hex(2):43,00,3a,00,5c,00,\
  47,00,61,00,6d,00,65,00,73,00,00,00
"Count"=dword:0000000a
"Blob"=hex:01,02,03
"Surrogate"=hex(1):3d,d8,00,00
@="default"
)");
    Registry reg = p.host().registry;
    const RegistryKey* k = reg.open_key(RegistryHive::local_machine, "Software\\Values");
    ASSERT_NE(k, nullptr);

    struct Case {
        const char* name;
        std::uint32_t type;
        // Empty for dword and binary values, which have a type and bytes but no text form.
        std::optional<std::string> text;
    } cases[] = {
        {"Sz", kRegSz, "C:\\Program Files (x86)\\Steam"},
        {"Quoted", kRegSz, "say \"hi\"\ttab"},
        {"Escaped", kRegSz, "caf\u00e9 \u4e2d"},
        {"Expand", kRegExpandSz, "%ProgramFiles(x86)%\\Steam"},  // never expanded
        {"MultiStr", kRegMultiSz, "one\ntwo"},
        {"ExpandHex", kRegExpandSz, "%A%"},
        {"MultiHex", kRegMultiSz, "a\nbc"},
        {"Long", kRegExpandSz, "C:\\Games"},
        {"Count", kRegDword, std::nullopt},
        {"Blob", kRegBinary, std::nullopt},
        {"Surrogate", kRegSz, "\uFFFD"},  // an unpaired surrogate decodes lossily
        {"", kRegSz, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryValue* v = k->value(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        // Both sides are optionals, so the dword and binary cases also prove that no text is
        // returned. In the multi-string cases the terminators go and a newline joins the parts:
        // a,0,0,0,b,0,c,0 and the closing zeros become "a\nbc".
        EXPECT_EQ(registry_value_text(*v), c.text);
    }
    // The number is held as four little-endian bytes, 0a first. The explicit length keeps the
    // three zero bytes, at which a plain literal would be cut.
    EXPECT_EQ(k->value("Count")->data, std::string("\x0a\0\0\0", 4));
    // Values keep the file's order.
    ASSERT_EQ(k->values.size(), std::size(cases));
    EXPECT_EQ(k->values.front().name, "Sz");
}

TEST(Registry, KeyAndValueNamesIgnoreCase) {
    PrefixFixture p;
    // Four backslashes in this literal are two in the file, which the hive format reads as one
    // separator.
    p.user_hive("[Software\\\\Valve\\\\Steam] 1\n\"SteamPath\"=\"c:/steam\"\n");
    Registry reg = p.host().registry;
    const RegistryKey* k = reg.open_key(RegistryHive::current_user, "SOFTWARE\\valve\\STEAM");
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->value("steampath"), nullptr);
    EXPECT_EQ(registry_value_text(*k->value("STEAMPATH")), "c:/steam");
    EXPECT_EQ(reg.open_key(RegistryHive::local_machine, "Software\\Valve\\Steam"), nullptr);  // other hive
    // A header creates only the key it names: Software\Valve has no header of its own, so it is
    // absent although a key below it exists.
    EXPECT_EQ(reg.open_key(RegistryHive::current_user, "Software\\Valve"), nullptr);
    // The s suffix keeps the NUL and the x after it in the string. A lookup that stopped at the
    // NUL would wrongly find the Steam key.
    EXPECT_EQ(reg.open_key(RegistryHive::current_user, "Software\\Valve\\Steam\0x"s), nullptr);
}

TEST(Registry, ThirtyTwoBitViewReadsWow6432Node) {
    // The two keys differ only in the value of exe, so the answer tells which branch was read.
    const char* body =
        "[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1] 1\n\"exe\"=\"32\"\n"
        "[Software\\\\GOG.com\\\\Games\\\\1] 1\n\"exe\"=\"64\"\n";
    // Only a missing key gives "absent"; a key that is found must hold a textual exe, since both
    // results are dereferenced unchecked.
    auto exe = [](const Registry& reg, const char* key, RegistryView view) -> std::string {
        const RegistryKey* k = reg.open_key(RegistryHive::local_machine, key, view);
        return k ? *registry_value_text(*k->value("exe")) : "absent";
    };
    PrefixFixture p;
    p.machine_hive(body);
    Registry reg64 = p.host().registry;
    EXPECT_EQ(exe(reg64, "SOFTWARE\\GOG.com\\Games\\1", RegistryView::unspecified), "64");
    EXPECT_EQ(exe(reg64, "SOFTWARE\\GOG.com\\Games\\1", RegistryView::wow64_64), "64");
    EXPECT_EQ(exe(reg64, "SOFTWARE\\GOG.com\\Games\\1", RegistryView::wow64_32), "32");
    // A path that names Wow6432Node itself is not redirected a second time.
    EXPECT_EQ(exe(reg64, "SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1", RegistryView::wow64_32), "32");
    // Naming the node outright reaches the 32-bit key from the 64-bit view too.
    EXPECT_EQ(exe(reg64, "SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1", RegistryView::wow64_64), "32");

    // A 32-bit prefix has one view.
    PrefixFixture p32;
    // The body still has a Wow6432Node key, so a redirected lookup would answer "32" here instead
    // of "64".
    p32.machine_hive(body, "win32");
    Registry reg32 = p32.host().registry;
    EXPECT_EQ(exe(reg32, "SOFTWARE\\GOG.com\\Games\\1", RegistryView::wow64_32), "64");
}

// Key headers in every form Wine may write them name the same keys: separators doubled, leading
// or trailing, escapes, names outside ASCII raw or escaped; a key written twice holds both parts.
TEST(Registry, KeyHeadersInEveryFormNameTheirKeys) {
    PrefixFixture p;
    // The two halves of Twice differ in case and have Other between them, so merging cannot depend
    // on their being neighbours.
    p.machine_hive(
        "[Software\\\\Plain] 1\n\"v\"=\"plain\"\n"
        "[\\\\Software\\\\\\\\Doubled\\\\] 1\n\"v\"=\"doubled\"\n"
        "[Software\\\\Caf\\x00e9] 1\n\"v\"=\"escaped\"\n"
        "[Software\\\\Cr\xc3\xa8me] 1\n\"v\"=\"raw\"\n"
        "[Software\\\\\xc4\xb0stanbul] 1\n\"v\"=\"dotted\"\n"
        "[Software\\\\a\\]b] 1\n\"v\"=\"bracket\"\n"
        "[Software\\\\Tab\\tX] 1\n\"v\"=\"tab\"\n"
        "[Software\\\\Twice] 1\n\"a\"=\"first\"\n"
        "[Software\\\\Other] 1\n\"v\"=\"other\"\n"
        "[SOFTWARE\\\\twice] 2\n\"b\"=\"second\"\n");
    Registry reg = p.host().registry;
    struct Case {
        const char* key;
        const char* value;
        const char* text;
    } cases[] = {
        {"software\\plain", "v", "plain"},
        {"Software\\Doubled", "v", "doubled"},
        {"SOFTWARE\\CAF\xc3\x89", "v", "escaped"},
        {"Software\\CR\xc3\x88ME", "v", "raw"},
        {"Software\\\xc4\xb0STANBUL", "v", "dotted"},
        {"Software\\A]B", "v", "bracket"},
        {"Software\\tab\tx", "v", "tab"},
        {"Software\\Twice", "a", "first"},
        {"Software\\Twice", "b", "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const RegistryKey* k = reg.open_key(RegistryHive::local_machine, c.key);
        ASSERT_NE(k, nullptr);
        ASSERT_NE(k->value(c.value), nullptr);
        EXPECT_EQ(registry_value_text(*k->value(c.value)), c.text);
    }
    // U+0130, the dotted capital I, must not fold to a plain i, or this lookup would reach the
    // "dotted" key.
    EXPECT_EQ(reg.open_key(RegistryHive::local_machine, "Software\\Istanbul"), nullptr);
}

TEST(Registry, MissingOrDamagedHivesAreEmptyOrSkipOnlyTheBadLine) {
    // A default-constructed Registry has no hives and answers null.
    EXPECT_EQ(Registry().open_key(RegistryHive::local_machine, "Software"), nullptr);

    PrefixFixture p;  // no hive files at all
    EXPECT_EQ(p.host().registry.open_key(RegistryHive::current_user, "Software"), nullptr);

    p.machine_hive(
        "[Software\\\\A] 1\n"
        "\"Bad\"=dword:zz\n"
        "\"Unterminated\"=\"no end\n"
        "\"Unknown\"=qword:1\n"
        "garbage line\n"
        "\"Good\"=\"yes\"\n"
        "[Software\\\\B\n"  // a header without "]" starts no key
        "\"Orphan\"=\"x\"\n");
    Registry reg = p.host().registry;
    const RegistryKey* a = reg.open_key(RegistryHive::local_machine, "Software\\A");
    ASSERT_NE(a, nullptr);
    // A count of one shows two things: the four bad lines before Good were dropped one by one, and
    // Orphan did not fall to A, the last key begun before the broken header.
    ASSERT_EQ(a->values.size(), 1u);
    EXPECT_EQ(a->values[0].name, "Good");
    EXPECT_EQ(reg.open_key(RegistryHive::local_machine, "Software\\B"), nullptr);
}

// A hive is read once: a rewrite that keeps the file's size and modification time is not seen,
// one that changes either is.
TEST(Registry, HiveIsReusedUntilItsSizeOrTimeChanges) {
    PrefixFixture p;
    // Each call takes a new Registry, so any reuse seen between calls outlives a single Registry
    // object.
    auto exe = [&] {
        Registry reg = p.host().registry;
        const RegistryKey* k = reg.open_key(RegistryHive::local_machine, "Software\\G");
        return k && k->value("exe") ? registry_value_text(*k->value("exe")) : std::nullopt;
    };
    const auto hive = p.root() / "system.reg";
    // Puts the old times back after the write, to the nanosecond. The size is not restored, so it
    // stays equal only when the new text is as long as the old. The lambda must return void,
    // because ASSERT macros leave it with a bare return.
    auto rewrite_keeping_stamp = [&](const std::string& text) {
        struct stat before {};
        ASSERT_EQ(::stat(hive.c_str(), &before), 0);
        p.machine_hive(text);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);
    };
    p.machine_hive("[Software\\\\G] 1\n\"exe\"=\"one\"\n");
    EXPECT_EQ(exe(), "one");
    // "two" is as long as "one", so size and time both match and the earlier content is still
    // served.
    rewrite_keeping_stamp("[Software\\\\G] 1\n\"exe\"=\"two\"\n");
    EXPECT_EQ(exe(), "one");
    rewrite_keeping_stamp("[Software\\\\G] 1\n\"exe\"=\"three\"\n");  // a longer file
    EXPECT_EQ(exe(), "three");
    struct stat now {};
    ASSERT_EQ(::stat(hive.c_str(), &now), 0);
    // "four!" has the five characters of "three", so the size stays and only the five seconds
    // added below can reveal the change.
    rewrite_keeping_stamp("[Software\\\\G] 1\n\"exe\"=\"four!\"\n");
    timespec later[2] = {now.st_atim, now.st_mtim};
    later[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), later, 0), 0);
    EXPECT_EQ(exe(), "four!");
    // Content read earlier must not outlive its file.
    std::filesystem::remove(hive);
    EXPECT_EQ(exe(), std::nullopt);
}

}  // namespace
}  // namespace quillmar::platform

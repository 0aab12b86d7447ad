#include "process_snapshot/normalize_exe_path.hpp"

#include <gtest/gtest.h>

namespace quillmar::process_snapshot {
namespace {

TEST(NormalizeExePath, Table) {
    struct Case {
        const char* in;
        const char* out;
        bool idempotent = true;
    } cases[] = {
        {"  C:/Games/Foo/FOO.EXE \t", "c:\\games\\foo\\foo.exe"},
        {"\\\\?\\C:\\Games\\Foo.exe", "c:\\games\\foo.exe"},
        {"\\\\?\\UNC\\server\\share\\Foo.exe", "\\\\server\\share\\foo.exe"},
        // The markers match case-sensitively: only "\\?\" goes.
        {"\\\\?\\unc\\server\\share\\a.exe", "unc\\server\\share\\a.exe"},
        {"\\\\?\\", ""},
        {"   ", ""},
        {"\u3000C:\\x.exe\u00a0", "c:\\x.exe"},  // Unicode white space, not only ASCII
        {"D:\\Spiele\\\u00c4\u00d6\u00dc.EXE", "d:\\spiele\\\u00e4\u00f6\u00fc.exe"},
        // Full mapping: capital I with dot above becomes "i" and a combining dot (two code points).
        {"C:\\\u0130.exe", "c:\\i\u0307.exe"},
        {"C:\\\u03a3\u039f\u03a6\u0399\u0391.EXE", "c:\\\u03c3\u03bf\u03c6\u03b9\u03b1.exe"},
        // Nothing else is resolved or removed.
        {"C:\\a\\..\\b\\.\\c.exe\\", "c:\\a\\..\\b\\.\\c.exe\\"},
        // One prefix only, and no second trim after it.
        {"\\\\?\\\\\\?\\C:\\x.exe", "\\\\?\\c:\\x.exe", false},
        {"\\\\?\\ C:\\x.exe", " c:\\x.exe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_exe_path(c.in), c.out) << c.in;
        if (c.idempotent) {
            EXPECT_EQ(normalize_exe_path(normalize_exe_path(c.in)), c.out) << "again: " << c.in;
        }
    }
}

TEST(NormalizeExePath, StripVerbatimPrefixKeepsCase) {
    EXPECT_EQ(strip_verbatim_prefix(" \\\\?\\UNC\\Srv\\Share\\A.exe "), "\\\\Srv\\Share\\A.exe");
    EXPECT_EQ(strip_verbatim_prefix("\\\\?\\C:/Games/A.exe"), "C:/Games/A.exe");
    EXPECT_EQ(strip_verbatim_prefix("\\\\.\\C:\\A.exe"), "\\\\.\\C:\\A.exe");
}

}  // namespace
}  // namespace quillmar::process_snapshot

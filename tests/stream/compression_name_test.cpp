// The names that say a compression: which one a name says, and the name
// made to say another.

#include <gtest/gtest.h>

#include "stream/compression.h"

namespace ostrel {
namespace {

using C = Compression;

TEST(CompressionName, ANameSaysItsCompressionByItsLastExtension)
{
    // Case does not count, and only the last extension of the last path component does: "a.gz.tar"
    // is None although .gz stands inside it, and "/x.gz/archive" is None because its only dot
    // belongs to the folder.
    const std::pair<const char*, Compression> cases[] = {
        {"a.tar.gz", C::Gzip},     {"A.TGZ", C::Gzip},         {"a.tar.bz2", C::Bzip2},
        {"a.tbz", C::Bzip2},       {"a.txz", C::Xz},           {"a.cpio.zst", C::Zstd},
        {"a.tar", C::None},        {"a", C::None},             {"/x.gz/archive", C::None},
        {"/x.gz/a.tar.xz", C::Xz}, {"a.gz.tar", C::None},
    };
    for (const auto& [name, compression] : cases)
        EXPECT_EQ(CompressionOfName(name), compression) << name;
}

TEST(CompressionName, ANameIsMadeToSayTheCompressionChosen)
{
    const struct {
        const char* name;
        Compression compression;
        // An extension that already says another compression is replaced, not added to:
        // "/d/big2.tar.xz" made for Gzip ends in ".tar.gz". A short form is spelled out on the
        // way, so "/d/big2.tgz" becomes "/d/big2.tar.xz" for Xz and "/d/big2.tbz2" becomes
        // "/d/big2.tar" for None.
        const char* made;
    } cases[] = {
        {"/d/big2.tar", C::Gzip, "/d/big2.tar.gz"},
        {"/d/big2.tar.xz", C::Gzip, "/d/big2.tar.gz"},
        {"/d/big2.TAR.GZ", C::Gzip, "/d/big2.TAR.GZ"},  // says it already
        {"/d/big2.tgz", C::Xz, "/d/big2.tar.xz"},
        {"/d/big2.tar.gz", C::None, "/d/big2.tar"},
        {"/d/big2.tbz2", C::None, "/d/big2.tar"},
        {"/d/big2.tar", C::None, "/d/big2.tar"},
        {"/d/a.cpio", C::Zstd, "/d/a.cpio.zst"},
        {"/x.gz/archive", C::Bzip2, "/x.gz/archive.bz2"},  // a folder's dot says nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameForCompression(c.name, c.compression), c.made) << c.name;
}

}  // namespace
}  // namespace ostrel

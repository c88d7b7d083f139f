/*
 * Tests the bounded file-reading helpers and the XML depth check. ReadRegularFile must return the
 * whole content of a regular file, or of a link to one, up to an inclusive byte limit; anything
 * else it must refuse quickly, with an empty result and an error naming the reason.
 * ReadRegularFileHead instead cuts the content at the limit. XmlDepthWithin must count only real
 * element nesting, ignoring markup-like text in comments, CDATA, quoted values and declarations,
 * must refuse very deep input fast, and must never report less depth than TinyXML builds for the
 * same document.
 */
#include <gtest/gtest.h>

#include "platform/BoundedRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace {

// A failed open records a fatal failure but returns only from this helper, not from the calling
// test.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ReadRegularFile, ReadsRegularFilesAndLinksToThem)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.txt");
    WriteBytes(file, "hello");
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("link")).constData()), 0);

    for (const QString& path : {file, dir.filePath("link")}) {
        const BoundedReadResult r = ReadRegularFile(path, 5);  // exactly at the limit
        EXPECT_TRUE(r.ok) << qPrintable(r.error);
        EXPECT_EQ(r.data, QByteArray("hello"));
    }
    // An empty file passes even with a limit of zero.
    WriteBytes(dir.filePath("empty"), "");
    EXPECT_TRUE(ReadRegularFile(dir.filePath("empty"), 0).ok);
}

// Each of these would block a start, exhaust memory or read garbage; all are
// refused at once, with an error naming the reason.
TEST(ReadRegularFile, RefusesWhatIsNotARegularFileOfBoundedSize)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoLink = dir.filePath("fifo-link");
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(fifoLink).constData()), 0);
    const QString zeroLink = dir.filePath("zero-link");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zeroLink).constData()), 0);
    const QString big = dir.filePath("big");
    WriteBytes(big, QByteArray(1001, 'x'));

    // Each path is paired with a word that the error text must contain.
    struct Case { QString path; const char* reason; } cases[] = {
        {fifo, "FIFO"},
        {fifoLink, "FIFO"},
        {zeroLink, "character device"},
        {dir.path(), "folder"},
        {big, "larger"},
        {dir.filePath("missing"), "cannot read"},
        // Size 0 on disk but more than 10 bytes to read: the cap holds while
        // reading, not only against the reported size.
        {QStringLiteral("/proc/self/maps"), "larger"},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        // The oversized file is read with a limit of 1000 against its 1001 bytes; every other path
        // is read with a limit of 10.
        const BoundedReadResult r = ReadRegularFile(c.path, c.path == big ? 1000 : 10);
        EXPECT_FALSE(r.ok) << qPrintable(c.path);
        EXPECT_TRUE(r.data.isEmpty()) << qPrintable(c.path);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << qPrintable(r.error);
        // The two-second bound shows that a FIFO with no writer, or an endless device, is refused
        // rather than waited on.
        EXPECT_LT(timer.elapsed(), 2000) << qPrintable(c.path);
    }
    // Links are followed: a link to a FIFO or to a device is not regular, while a plain file
    // counts whatever its size.
    EXPECT_FALSE(IsRegularFile(fifoLink));
    EXPECT_FALSE(IsRegularFile(zeroLink));
    EXPECT_TRUE(IsRegularFile(big));
}

TEST(ReadRegularFile, HeadTruncatesInsteadOfRefusing)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath("f"), "0123456789");
    const BoundedReadResult r = ReadRegularFileHead(dir.filePath("f"), 4);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.data, QByteArray("0123"));
    // /dev/zero is not a regular file, so the head read refuses it instead of returning four
    // bytes.
    EXPECT_FALSE(ReadRegularFileHead("/dev/zero", 4).ok);
}

QByteArray Repeat(const char* piece, int times, const char* tail = "")
{
    return QByteArray(piece).repeated(times) + tail;
}

TEST(XmlDepthWithin, CountsElementsNotLookAlikes)
{
    struct Case { QByteArray xml; int depth; } cases[] = {
        {"<a><b><c/></b></a>", 3},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a><b/></a>", 2},
        // Look-alike opens inside comments, CDATA, quoted values, declarations.
        {"<a><!-- <b><b><b> --><![CDATA[<b><b>]]><c x=\"<b><b>\" y='<b>'/></a>", 2},
        {"<!DOCTYPE a><a><?pi x?></a>", 1},
        // Look-alike closes do not hide real opens.
        {"<a><!-- </a></a> --><b x=\"</a>\"><c/></b></a>", 3},
        {"<?xml version=\"</a></a>\"?><a><b><c/></b></a>", 3},
        // An unquoted value ends at "/": the element is empty.
        {"<a><b x=y/><b x=y/></a>", 2},
        {"text only", 0},
        {"", 0},
    };
    // Each document passes at its expected depth and, when that depth is above zero, fails one
    // level lower, so the counted depth is exact.
    for (const Case& c : cases) {
        EXPECT_TRUE(XmlDepthWithin(c.xml, c.depth)) << c.xml.constData();
        if (c.depth > 0)
            EXPECT_FALSE(XmlDepthWithin(c.xml, c.depth - 1)) << c.xml.constData();
    }
}

TEST(XmlDepthWithin, RefusesDeepNestingHiddenFromNaiveCounts)
{
    struct Case { const char* name; QByteArray xml; } cases[] = {
        {"attribute holding />", Repeat("<a x=\"/>\">", 300000)},
        {"comment holding a close", Repeat("<a><!--</a>-->", 300000)},
        {"attribute holding a close", Repeat("<a x='</a>'>", 300000)},
        {"plain", Repeat("<a>", 300000)},
        // Read as UTF-8, the lead byte swallows the "<" of "</a>".
        {"UTF-8 lead byte before a close", Repeat("<a>\xC3</a>", 300000)},
    };
    for (const Case& c : cases) {
        QString error;
        QElapsedTimer timer;
        timer.start();
        // The limit is 256 levels, and the error must state it.
        EXPECT_FALSE(XmlDepthWithin(c.xml, 256, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String("256"))) << qPrintable(error);
        // Each input repeats its piece 300000 times, and the check must still finish within two
        // seconds.
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
    }
}

// Depth of the tree TinyXML built, walked without recursion.
int TreeDepth(const TiXmlNode* root)
{
    // Uses an explicit stack instead of recursion. The node passed in has depth 0 and each element
    // child one more, so "<a><b/></a>" gives 2; text, comments and declarations do not count.
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            if (c->ToElement()) {
                deepest = std::max(deepest, depth + 1);
                stack.push_back({c, depth + 1});
            }
    }
    return deepest;
}

// Documents TinyXML reads: the check accepts them at the depth TinyXML
// builds, and never reports less.
TEST(XmlDepthWithin, AgreesWithTheParser)
{
    // Hand-made documents with a declared encoding, markup characters inside values, comments and
    // CDATA, and raw bytes inside an element; every shipped language file is appended below.
    QList<QByteArray> docs = {
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Scrivlet><mui langid=\"2052\"><stringgroup>"
        "<item id=\"1\" name=\"\xCE\xC4\xBC\xFE\"/></stringgroup></mui></Scrivlet>",
        "<r a='1' b=\"x>y\" c=z><!-- -- > --><s><![CDATA[ </r> ]]></s>text &amp; &#60;</r>",
        "<r>\xEF\xBB\xBF<s/></r>",
    };
    for (const QString& name : QDir(SV_SOURCE_DIR "/data/language").entryList({"*.xml"}, QDir::Files)) {
        QFile f(QStringLiteral(SV_SOURCE_DIR "/data/language/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        docs.append(f.readAll());
    }
    for (const QByteArray& doc : docs) {
        // Each document is parsed in both legacy and UTF-8 mode, and the depth check must agree
        // with the tree built either way.
        for (TiXmlEncoding encoding : {TIXML_ENCODING_LEGACY, TIXML_ENCODING_UTF8}) {
            TiXmlDocument parsed;
            parsed.Parse(doc.constData(), nullptr, encoding);
            ASSERT_FALSE(parsed.Error()) << parsed.ErrorDesc() << " in " << doc.left(80).constData();
            const int depth = TreeDepth(&parsed);
            // Accepting at the built depth (or at 16 when that is larger) and refusing one level
            // below means the check's count is never less than TinyXML's and, for these documents,
            // never more than that bound.
            EXPECT_TRUE(XmlDepthWithin(doc, std::max(depth, 16))) << doc.left(80).constData();
            if (depth > 0)
                EXPECT_FALSE(XmlDepthWithin(doc, depth - 1)) << doc.left(80).constData();
        }
    }
}

} // namespace

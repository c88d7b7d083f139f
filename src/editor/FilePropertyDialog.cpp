/*
 * Builds a file-property report: line, character and word counts of the text, then, for a saved
 * file, its size and CRC32, MD5, SHA-1 and SHA-256 read from disk. Paths starting with '<' are
 * untitled documents and get counts only. BuildReport does all of this on the calling thread. The
 * dialog shows the counts at once and hashes on a worker thread, which queues the digest text back
 * to FinishReport on the dialog's thread. The destructor raises `cancel` and joins the worker, so
 * the thread never outlives the dialog.
 */
#include "editor/FilePropertyDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <zlib.h>
#include <algorithm>
#include <string>

#include "editor/TextView.h"
#include "config/StringTable.h"

namespace fileprops {

namespace {

// Marks the bytes that end a word. Bytes 128 and above are not in it, so they neither end nor
// start a word.
struct SeparatorTable {
    bool separator[256] = {};
    SeparatorTable()
    {
        // Line ends separate words too: a word count that joined the last
        // word of one line with the first of the next would be wrong.
        for (unsigned char c : std::string(" \t\r\n.,!?)}]>;:=@/\\%|*&^\"'~#+"))
            separator[c] = true;
    }
};

// Built once on first use; initialization of a function-local static is thread-safe in C++11.
const SeparatorTable& Separators()
{
    static const SeparatorTable table;
    return table;
}

QString Hex(const QByteArray& raw) { return QString::fromLatin1(raw.toHex().toUpper()); }

} // namespace

// A word starts at an ASCII letter or digit after a separator or at the start of the text, and
// lasts until the next separator. Other bytes are ignored in both states. For example, "a-b c"
// counts 2 because '-' does not split, "(x)" counts 1, and "1.5" counts 2.
long CountWords(const char* data, size_t length)
{
    const SeparatorTable& table = Separators();
    long count = 0;
    bool between = true;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (between) {
            if (c < 128 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                ++count;
                between = false;
            }
        } else if (table.separator[c]) {
            between = true;
        }
    }
    return count;
}

// Reads the file in 8 KB blocks and feeds each block to all four digests. `ok` is set only after
// reaching end of file; a failed open, a read error or a cancel returns `ok` false with the bytes
// counted so far.
FileDigests ComputeDigests(const QString& path, const std::atomic<bool>* cancel)
{
    FileDigests result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QCryptographicHash md5(QCryptographicHash::Md5);
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    // With a null buffer, zlib's crc32 returns the starting value for a new checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray block(8192, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load())
            return result;
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return result;
        if (got == 0)
            break;
        result.bytes += got;
        // `got` is at most 8192, so the narrowing cast cannot truncate.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(got));
        const QByteArrayView view(block.constData(), got);
        md5.addData(view);
        sha1.addData(view);
        sha256.addData(view);
    }
    result.crc32 = uint32_t(crc);
    result.md5 = md5.result();
    result.sha1 = sha1.result();
    result.sha256 = sha256.result();
    result.ok = true;
    return result;
}

// Uses the largest unit that reaches 1 and always adds the exact count. For example, 1536 gives
// "1.50 KB (1536 bytes)", and 500 gives "500 bytes (500 bytes)".
QString SizeLine(qint64 bytes)
{
    const float kb = float(bytes) / 1024.0f;
    const float mb = kb / 1024.0f;
    const float gb = mb / 1024.0f;
    const long long n = bytes;
    // The labels and the unit word follow the interface language; the
    // figures and unit symbols are written the same in every language.
    const QString size = TranslatedUiString(2515, "Size:") + QLatin1Char('\t');
    const QString exact = QString::asprintf(" (%lld ", n) + TranslatedUiString(2516, "bytes") + QStringLiteral(")\n");
    if (gb >= 1.0f)
        return size + QString::asprintf("%.2f GB", double(gb)) + exact;
    if (mb >= 1.0f)
        return size + QString::asprintf("%.2f MB", double(mb)) + exact;
    if (kb >= 1.0f)
        return size + QString::asprintf("%.2f KB", double(kb)) + exact;
    return size + QString::asprintf("%lld ", n) + TranslatedUiString(2516, "bytes") + exact;
}

// `chars` is printed as given; BuildReport passes the byte size of the text.
QString CountsReport(const QString& path, long lines, long chars, long words)
{
    // An untitled document's path ("<new>") is shown by its translated name.
    const QString shown = path.startsWith('<') ? TranslatedUiString(2510, "<new>") : path;
    return TranslatedUiString(2511, "File:") + QLatin1Char('\t') + shown + QLatin1Char('\n')
        + TranslatedUiString(2512, "Lines:") + QString::asprintf("\t%ld\n", lines)
        + TranslatedUiString(2513, "Chars:") + QString::asprintf("\t%ld\n", chars)
        + TranslatedUiString(2514, "Words:") + QString::asprintf("\t%ld\n", words);
}

// Empty when hashing failed or was cancelled, so the report then ends after the counts.
QString DigestReport(const FileDigests& d)
{
    if (!d.ok)
        return QString();
    return SizeLine(d.bytes) + QString::asprintf("CRC32:\t%08X\n", unsigned(d.crc32))
        + QStringLiteral("MD5:\t") + Hex(d.md5) + QStringLiteral("\nSHA1:\t") + Hex(d.sha1)
        + QStringLiteral("\nSHA256:\t") + Hex(d.sha256) + QStringLiteral("\n");
}

// Runs the hashing synchronously with no cancel flag, blocking until the whole file is read.
QString BuildReport(const QString& path, const QByteArray& text, long lineCount)
{
    QString out = CountsReport(path, lineCount, text.size(), CountWords(text.constData(), size_t(text.size())));
    if (!path.startsWith('<'))
        out += DigestReport(ComputeDigests(path));
    return out;
}

} // namespace fileprops

CFilePropertyDialog::CFilePropertyDialog(CTextView* view) : QDialog(view)
{
    setWindowTitle(QStringLiteral("File Property"));
    report = new QPlainTextEdit(this);
    report->setObjectName(QStringLiteral("101"));
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("100"));
    copy->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, &CFilePropertyDialog::CopyReport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report);
    layout->addLayout(buttons);
    // Wide enough for the longest line, the SHA-256 digest, without scrolling.
    const QFontMetrics metrics(report->font());
    // One tab stop plus 64 characters, the length of a SHA-256 digest in hex.
    const int digestWidth = int(report->tabStopDistance()) + metrics.horizontalAdvance(QString(64, QLatin1Char('D')));
    resize(std::max(560, digestWidth + 60), 260);
    TranslateDialog(this, 10);

    // With no view, the report describes an untitled, empty document, so no hashing starts.
    const QString path = view ? view->DocumentPath() : QStringLiteral("<new>");
    const long length = view ? view->TextLength() : 0;
    // Scintilla's character pointer exposes the document text as one contiguous buffer. The words
    // are counted here on the GUI thread before any worker runs.
    const char* text = view ? reinterpret_cast<const char*>(view->Send(QsciScintillaBase::SCI_GETCHARACTERPOINTER)) : "";
    const long lines = view ? view->Send(QsciScintillaBase::SCI_GETLINECOUNT) : 0;
    report->setPlainText(fileprops::CountsReport(path, lines, length, fileprops::CountWords(text, size_t(length))));

    // Untitled documents finish at once: no worker starts and no wait cursor is set.
    if (path.startsWith('<')) {
        complete = true;
        return;
    }
    // `waitCursor` records that a restore is still owed, so either FinishReport or the destructor
    // undoes the override, but not both.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor = true;
    // The worker captures `path` by value and touches the dialog only through `cancel` and the
    // queued call.
    worker = std::thread([this, path]() {
        const fileprops::FileDigests digests = fileprops::ComputeDigests(path, &cancel);
        // After a cancel nothing is posted; the destructor is waiting in join.
        if (cancel.load())
            return;
        const QString tail = fileprops::DigestReport(digests);
        // Queued so the text widget is changed only on the dialog's thread. Because `this` is the
        // context object, Qt discards the call if the dialog is deleted first.
        QMetaObject::invokeMethod(this, [this, tail]() { FinishReport(tail); }, Qt::QueuedConnection);
    });
}

CFilePropertyDialog::~CFilePropertyDialog()
{
    // ComputeDigests checks the flag before each block, so join waits for at most one more read.
    cancel = true;
    if (worker.joinable())
        worker.join();
    if (waitCursor)
        QApplication::restoreOverrideCursor();
}

void CFilePropertyDialog::FinishReport(const QString& tail)
{
    // An empty tail means hashing failed. The counts stay as they are, but the dialog is still
    // marked complete and the cursor is restored.
    if (!tail.isEmpty()) {
        QString text = report->toPlainText();
        // Makes the digest lines start on their own line, whatever the current text ends with.
        if (!text.endsWith('\n'))
            text += '\n';
        report->setPlainText(text + tail);
    }
    complete = true;
    if (waitCursor) {
        waitCursor = false;
        QApplication::restoreOverrideCursor();
    }
}

QString CFilePropertyDialog::ReportText() const { return report->toPlainText(); }

void CFilePropertyDialog::CopyReport()
{
    const QString text = report->toPlainText();
    // An empty report leaves the clipboard unchanged.
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text);
}

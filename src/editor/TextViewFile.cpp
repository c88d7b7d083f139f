// CTextView: loading, saving, encodings and line ends.
#include "editor/TextView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include "config/StringTable.h"
#include "config/ErrorText.h"
#include "config/AppSettings.h"
#include "config/CommandIds.h"
#include "config/LanguageConfig.h"
#include "config/StringTable.h"
#include "editor/FileText.h"
#include "editor/TextLoad.h"
#include "platform/CodePage.h"
#include "platform/FileInfo.h"
#include "platform/SafeSave.h"

using filetext::Bytes;

// The component's object for filling a document away from any view
// (SCI_CREATELOADER). Its interface is not among the installed headers: this
// declares the same three methods in the same order, which is all a call
// through it needs. It must not have internal linkage: the compiler would
// then know that nothing here implements it and turn the calls into calls
// of the pure methods.
class SciDocumentLoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~SciDocumentLoader() = default;
};

namespace {

// Files are read and written in blocks of this size: large enough to keep
// the per-call overhead small, small enough to need no whole-file buffer.
constexpr qint64 kBlockBytes = 1 << 20;
constexpr qint64 kMaxLoadBytes = CTextView::kMaxLoadBytes;
// A load in blocks hands the component text for at most this long per turn
// of the event loop, and at most this much at a time.
constexpr qint64 kPumpBudgetNs = 8'000'000;
constexpr size_t kPumpPieceBytes = 256u << 10;

QString SystemError(int err) { return SystemErrorText(err); }

// Reads until the buffer is full or the file ends; -1 on a read error.
qint64 ReadBlock(QFile& f, char* buf, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        qint64 r = f.read(buf + got, size - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

// Command ids of the Document menu handled here.
constexpr int kFirstEncodingCommand = cmd::EncodingAnsi;  // + TextEncoding value
constexpr int kLastEncodingCommand = cmd::EncodingUtf8;
constexpr int kToCrLfCommand = cmd::LineEndCrLf, kToLfCommand = cmd::LineEndLf, kToCrCommand = cmd::LineEndCr;

int LineEndForCommand(int id)
{
    switch (id) {
    case kToCrLfCommand: return LineEndCrLf;
    case kToLfCommand: return LineEndLf;
    case kToCrCommand: return LineEndCr;
    default: return -1;
    }
}

std::string AnsiFileName(const QString& path)
{
    QByteArray name = cp::QStringToAnsi(QFileInfo(path).fileName());
    return std::string(name.constData(), static_cast<size_t>(name.size()));
}

// Opens a file for loading into the view. Folders, devices and pipes are
// refused (reading a device or a pipe could block the interface forever), and
// so are files beyond the load limit. Returns the size, or -1 with `error` set.
qint64 OpenForLoad(QFile& file, QString& error)
{
    error.clear();
    const QFileInfo info(file.fileName());
    if (info.isDir()) {
        error = SystemError(EISDIR);
        return -1;
    }
    if (info.exists() && !info.isFile()) {
        error = TranslatedUiString(2273, "Not a regular file");
        return -1;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return -1;
    }
    const qint64 size = file.size();
    if (size > kMaxLoadBytes) {
        error = SystemError(EFBIG);
        return -1;
    }
    return size;
}

// The component's direct entry (SCI_GETDIRECTFUNCTION).
using DirectFunction = long (*)(void*, unsigned int, unsigned long, long);

// On the reader's thread: a new document holding room for `bytes`, as the
// component's loader object; null when the room could not be had.
void* CreateLoadDocument(DirectFunction direct, void* component, qint64 bytes, int options)
{
    // SCI_CREATELOADER makes a new document that no view shares, reserves
    // its room and touches nothing else of the component: that is what lets
    // it run on the loading thread (through the component's direct entry,
    // not the widget). A failure to reserve leaves no document.
    try {
        return reinterpret_cast<void*>(direct(component, QsciScintillaBase::SCI_CREATELOADER, uintptr_t(bytes), options));
    } catch (...) {
        return nullptr;
    }
}

void ReleaseLoadDocument(void* loader)
{
    if (loader)
        static_cast<SciDocumentLoader*>(loader)->Release();
}

} // namespace

bool CTextView::AttachLoadDocument(void* loader)
{
    if (!loader)
        return false;
    void* doc = static_cast<SciDocumentLoader*>(loader)->ConvertToDocument();
    Send(SCI_SETDOCPOINTER, 0, reinterpret_cast<intptr_t>(doc));
    Send(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<intptr_t>(doc));   // the view holds the only reference
    // Code page, read-only state, undo collection and save point belong to
    // the document: the new one gets what the load set on the old one.
    Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    Send(SCI_SETUNDOCOLLECTION, 0);
    Send(SCI_SETSAVEPOINT);
    if (blockLoad.plain)
        Send(SCI_SETLEXER, 0);
    Send(SCI_SETREADONLY, 1);
    return true;
}

bool CTextView::LoadFileText(const QString& path, int requested, bool keepUndo)
{
    QFile file(path);
    const qint64 fileSize = OpenForLoad(file, fileError);
    if (fileSize < 0)
        return false;

    // Small files get a small buffer, but never smaller than the detection
    // window (files such as those in /proc report a size of 0).
    std::string block(static_cast<size_t>(
        std::min(kBlockBytes, std::max<qint64>(fileSize, static_cast<qint64>(filetext::kDetectBytes)))), '\0');
    qint64 got = ReadBlock(file, &block[0], static_cast<qint64>(block.size()));
    if (got < 0) {
        fileError = file.errorString();
        return false;
    }
    qint64 totalRead = got;
    const size_t head = std::min(static_cast<size_t>(got), filetext::kDetectBytes);
    TextEncoding enc = (requested >= EncodingAnsi && requested <= EncodingUtf8)
        ? static_cast<TextEncoding>(requested)
        : filetext::DetectEncoding(block.data(), head, Settings().utf8System);

    const TextEncoding oldEncoding = encoding;
    const bool wasReadOnly = Send(SCI_GETREADONLY) != 0;
    if (wasReadOnly)
        Send(SCI_SETREADONLY, 0);
    // No modification notices while the text is replaced: each one makes the
    // component's accessibility support copy the inserted text and count the
    // characters before it, which turns a block-wise load quadratic. Whoever
    // depends on the text hears of the load from the caller.
    const long eventMask = Send(SCI_GETMODEVENTMASK);
    Send(SCI_SETMODEVENTMASK, 0);
    if (keepUndo)
        Send(SCI_BEGINUNDOACTION);
    else
        Send(SCI_SETUNDOCOLLECTION, 0);
    Send(SCI_CLEARALL);
    SetDocumentEncoding(enc);

    filetext::FileTextDecoder decoder(enc == EncodingAnsi);
    filetext::LineEndCounter counter;
    LineEnd eol = filetext::DetectLineEnd(block.data(), head);
    loadedZeroBytes = false;
    bool readFailed = false;
    bool tooLarge = false;
    bool first = true;
    qint64 appended = 0;
    auto append = [this, &counter, &appended, &tooLarge](Bytes b) {
        if (b.size == 0 || tooLarge)
            return;
        appended += qint64(b.size);
        if (appended > textload::TextLimit()) {
            tooLarge = true;
            return;
        }
        counter.Add(b.data, b.size);
        Send(SCI_APPENDTEXT, b.size, reinterpret_cast<intptr_t>(b.data));
    };
    while (got > 0 && !tooLarge) {
        Bytes out = decoder.Decode(block.data(), static_cast<size_t>(got));
        if (first) {
            first = false;
            const bool utf16 = decoder.form() == filetext::FileTextDecoder::Utf16BE
                || decoder.form() == filetext::FileTextDecoder::Utf16LE;
            if (utf16) {
                // The raw bytes of UTF-16 text hold zero bytes, which would
                // end the search early: look at the decoded text instead.
                eol = filetext::DetectLineEnd(out.data, std::min(out.size, filetext::kDetectBytes));
            } else
                loadedZeroBytes = memchr(block.data(), 0, head) != nullptr;
            // Room for the whole text at once, so the component does not
            // grow (and copy) its buffer block by block.
            // (UTF-16 needs at most 3 bytes per 2; ANSI text grows where it
            // holds letters beyond ASCII.)
            qint64 estimate = utf16 ? fileSize * 3 / 4
                : decoder.form() == filetext::FileTextDecoder::Ansi ? fileSize + fileSize / 16 : fileSize;
            Send(SCI_ALLOCATE, static_cast<uintptr_t>(estimate + 1024));
        }
        append(out);
        got = ReadBlock(file, &block[0], static_cast<qint64>(block.size()));
        if (got < 0)
            readFailed = true;
        else
            totalRead += got;
    }
    append(decoder.Finish());
    counter.Finish();
    file.close();
    const bool outOfMemory = Send(SCI_GETSTATUS) == SC_STATUS_BADALLOC;

    // Caret and anchor at the start without scrolling to them: scrolling
    // lays out the caret's whole line, which for a file that is one line of
    // megabytes takes seconds (the view is at the start anyway).
    Send(SCI_SETEMPTYSELECTION, 0);
    if (keepUndo)
        Send(SCI_ENDUNDOACTION);
    Send(SCI_SETUNDOCOLLECTION, 1);

    if (readFailed || outOfMemory || tooLarge) {
        // Never leave a partial text that a later save would write over the
        // whole file: go back to what the view held before.
        fileError = outOfMemory ? SystemError(ENOMEM) : tooLarge ? SystemError(EFBIG) : file.errorString();
        if (outOfMemory)
            Send(SCI_SETSTATUS, SC_STATUS_OK);
        if (keepUndo) {
            Send(SCI_UNDO);
        } else {
            Send(SCI_SETUNDOCOLLECTION, 0);
            Send(SCI_CLEARALL);
            Send(SCI_SETUNDOCOLLECTION, 1);
            Send(SCI_EMPTYUNDOBUFFER);
        }
        SetDocumentEncoding(oldEncoding);
        Send(SCI_SETMODEVENTMASK, eventMask);
        if (wasReadOnly)
            Send(SCI_SETREADONLY, 1);
        return false;
    }

    if (!keepUndo)
        Send(SCI_EMPTYUNDOBUFFER);
    Send(SCI_SETEOLMODE, eol);
    Send(SCI_SETSAVEPOINT);
    StoreLineEnds(counter);
    Send(SCI_SETMODEVENTMASK, eventMask);
    if (wasReadOnly)
        Send(SCI_SETREADONLY, 1);
    // Fewer bytes than the size said: the file shrank while it was read (or
    // claims more than it holds). What there was is loaded; say so.
    if (fileSize > 0 && totalRead < fileSize)
        emit statusNote(FormatUi(LoadUiString(str::FileShrankWhileRead),
                                 {QString::number(totalRead), QString::number(fileSize)}));
    return true;
}

bool CTextView::LoadDocument(const QString& path, int requested)
{
    return LoadFileText(path, requested, true);
}

bool CTextView::OpenDocument(const QString& path, int requested)
{
    if (IsLoading())
        CancelLoad();
    if (!LoadFileText(path, requested, false))
        return false;
    AfterOpen(path);
    return true;
}

void CTextView::AfterOpen(const QString& path)
{
    Send(SCI_EMPTYUNDOBUFFER);
    readOnlyOnOpen = fileinfo::IsReadOnly(path);
    if (readOnlyOnOpen)
        SetReadOnly(true);
    if (g_languageConfig) {
        std::string name = AnsiFileName(path);
        ApplyLanguage(g_languageConfig->LanguageForFile(name), name.c_str());
    }
    ApplyEditorConfig(path, true);
    detectedIndent = indentdetect::Detect(*this);
    if (indentdetect::Apply(*this, detectedIndent, editorConfig))
        emit statusNote(indentdetect::Describe(detectedIndent));
    SetLineNumberMarginWidth();
}

// ---------------------------------------------------------------------------
// Loading in blocks

bool CTextView::BeginOpenDocument(const QString& path, int requested, bool plain)
{
    if (IsLoading())
        CancelLoad();
    DeliverLoadFinished();   // the end of the load before comes first
    QFile file(path);
    const qint64 fileSize = OpenForLoad(file, fileError);
    if (fileSize < 0)
        return false;
    // The head decides the encoding and the line-end form, as for a whole load.
    std::string head(filetext::kDetectBytes, '\0');
    const qint64 got = ReadBlock(file, &head[0], static_cast<qint64>(head.size()));
    if (got < 0) {
        fileError = file.errorString();
        return false;
    }
    head.resize(size_t(got));
    file.close();
    const TextEncoding enc = (requested >= EncodingAnsi && requested <= EncodingUtf8)
        ? static_cast<TextEncoding>(requested)
        : filetext::DetectEncoding(head.data(), head.size(), Settings().utf8System);
    const bool utf16 = head.size() >= 2
        && ((uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE) || (uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF))
        && enc != EncodingAnsi;

    blockLoad = BlockLoad();
    blockLoad.path = path;
    blockLoad.fileSize = fileSize;
    blockLoad.plain = plain;
    blockLoad.wasReadOnly = Send(SCI_GETREADONLY) != 0;
    blockLoad.eventMask = Send(SCI_GETMODEVENTMASK);
    loadedZeroBytes = !utf16 && memchr(head.data(), 0, head.size()) != nullptr;
    if (!utf16)
        blockLoad.eol = filetext::DetectLineEnd(head.data(), head.size());
    else
        blockLoad.eol = -1;   // from the decoded text, when it arrives

    Send(SCI_SETREADONLY, 0);
    Send(SCI_SETMODEVENTMASK, 0);
    Send(SCI_SETUNDOCOLLECTION, 0);
    Send(SCI_CLEARALL);
    Send(SCI_SETSAVEPOINT);
    SetDocumentEncoding(enc);
    if (plain) {
        viewFlags &= ~uint32_t(FlagSyntax);
        Send(SCI_SETLEXER, 0);
    }
    Send(SCI_SETREADONLY, 1);
    blockLoad.awaitingDocument = true;
    NewReader();
    // The text goes into a new document with room for all of it, made on
    // the worker: the component zero-fills the room it reserves, which for
    // hundreds of megabytes would hold the window for a large part of a
    // second. A document without style bytes when nothing is coloured: the
    // text then takes about its own size in memory instead of twice that.
    // (UTF-16 needs at most 3 bytes per 2; ANSI text grows where it holds
    // letters beyond ASCII.)
    const qint64 estimate = utf16 ? fileSize * 3 / 4 : enc == EncodingAnsi ? fileSize + fileSize / 16 : fileSize;
    const int options = plain ? SC_DOCUMENTOPTION_STYLES_NONE : SC_DOCUMENTOPTION_DEFAULT;
    const auto direct = reinterpret_cast<DirectFunction>(Send(SCI_GETDIRECTFUNCTION));
    void* const component = reinterpret_cast<void*>(Send(SCI_GETDIRECTPOINTER));
    reader->Start(path, fileSize, enc == EncodingAnsi,
                  [direct, component, estimate, options]() -> void* {
                      return CreateLoadDocument(direct, component, estimate + 1024, options);
                  },
                  [](void* loader) { ReleaseLoadDocument(loader); });
    emit loadProgress(0, fileSize);
    return true;
}

void CTextView::NewReader()
{
    if (!pumpTimer) {
        pumpTimer = new QTimer(this);
        pumpTimer->setSingleShot(true);
        pumpTimer->setInterval(0);
        connect(pumpTimer, &QTimer::timeout, this, &CTextView::PumpLoad);
    }
    // The reader's wake only schedules a turn: run from the wake itself,
    // turns posted one after another while the reader keeps up would all
    // run in one batch of posted events, holding the window for many
    // turns at once. The zero timer fires once per pass of the event loop.
    reader = std::make_unique<textload::Reader>(this, [this] {
        if (reader && !pumpTimer->isActive())
            pumpTimer->start();
    });
}

bool CTextView::BeginReloadDocument(const QString& path)
{
    if (IsLoading())
        CancelLoad();
    DeliverLoadFinished();
    QFile file(path);
    const qint64 fileSize = OpenForLoad(file, fileError);
    if (fileSize < 0)
        return false;
    std::string head(filetext::kDetectBytes, '\0');
    const qint64 got = ReadBlock(file, &head[0], static_cast<qint64>(head.size()));
    if (got < 0) {
        fileError = file.errorString();
        return false;
    }
    head.resize(size_t(got));
    file.close();
    // The encoding stays; a byte-order mark still decides between the forms
    // of Unicode, as for a whole load.
    const bool utf16 = head.size() >= 2
        && ((uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE) || (uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF))
        && encoding != EncodingAnsi;

    blockLoad = BlockLoad();
    blockLoad.path = path;
    blockLoad.fileSize = fileSize;
    blockLoad.reload = true;
    blockLoad.wasReadOnly = Send(SCI_GETREADONLY) != 0;
    blockLoad.eventMask = Send(SCI_GETMODEVENTMASK);
    blockLoad.caret = Send(SCI_GETCURRENTPOS);
    blockLoad.topDocLine = Send(SCI_DOCLINEFROMVISIBLE, Send(SCI_GETFIRSTVISIBLELINE));
    blockLoad.removeLeft = Send(SCI_GETLENGTH);
    blockLoad.eol = utf16 ? -1 : filetext::DetectLineEnd(head.data(), head.size());
    // As LoadFileText: no modification notices while the text is replaced.
    Send(SCI_SETMODEVENTMASK, 0);
    Send(SCI_SETUNDOCOLLECTION, 1);
    Send(SCI_BEGINUNDOACTION);
    Send(SCI_SETREADONLY, 1);
    NewReader();
    reader->Start(path, fileSize, encoding == EncodingAnsi);
    emit loadProgress(0, fileSize);
    // The old text goes first, from the next turn on.
    pumpTimer->start();
    return true;
}

bool CTextView::RemoveOldText(const QElapsedTimer& clock)
{
    // From the end, so the component moves no text; a slice ends on a
    // character boundary. Each slice is kept in the undo action.
    constexpr qint64 kSliceBytes = 4 << 20;
    Send(SCI_SETREADONLY, 0);
    while (blockLoad.removeLeft > 0 && clock.nsecsElapsed() < kPumpBudgetNs) {
        long start = long(std::max<qint64>(0, blockLoad.removeLeft - kSliceBytes));
        if (start > 0) {
            const long boundary = Send(SCI_POSITIONBEFORE, start + 1);
            if (boundary > 0 && boundary < blockLoad.removeLeft)
                start = boundary;
        }
        Send(SCI_DELETERANGE, start, long(blockLoad.removeLeft) - start);
        blockLoad.removeLeft = start;
        blockLoad.touched = true;
    }
    Send(SCI_SETREADONLY, 1);
    return blockLoad.removeLeft == 0;
}

void CTextView::PumpLoad()
{
    if (!reader)
        return;
    if (blockLoad.awaitingDocument) {
        void* loader = nullptr;
        if (!reader->TakePrepared(&loader))
            return;   // the reader wakes this when the document is ready
        blockLoad.awaitingDocument = false;
        if (!AttachLoadDocument(loader)) {
            fileError = SystemError(ENOMEM);
            EndLoad(false);
            return;
        }
    }
    QElapsedTimer clock;
    clock.start();
    if (blockLoad.reload && blockLoad.removeLeft > 0) {
        // The new text goes in from the turn after the old is out: the
        // reader's wakes are not heard meanwhile, so the timer brings it.
        RemoveOldText(clock);
        pumpTimer->start();
        return;
    }
    std::string piece;
    bool took = false;
    while (clock.nsecsElapsed() < kPumpBudgetNs && reader->Take(piece, kPumpPieceBytes)) {
        took = true;
        if (blockLoad.eol < 0)
            blockLoad.eol = filetext::DetectLineEnd(piece.data(), std::min(piece.size(), filetext::kDetectBytes));
        if (blockLoad.appended + qint64(piece.size()) > textload::TextLimit()) {
            fileError = SystemError(EFBIG);
            EndLoad(false);
            return;
        }
        blockLoad.counter.Add(piece.data(), piece.size());
        // The view stays read-only for the user; the text goes in between.
        Send(SCI_SETREADONLY, 0);
        Send(SCI_APPENDTEXT, piece.size(), reinterpret_cast<intptr_t>(piece.data()));
        Send(SCI_SETREADONLY, 1);
        blockLoad.appended += qint64(piece.size());
        blockLoad.touched = true;
        if (Send(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
            Send(SCI_SETSTATUS, SC_STATUS_OK);
            fileError = SystemError(ENOMEM);
            EndLoad(false);
            return;
        }
    }
    if (took)
        emit loadProgress(reader->BytesRead(), blockLoad.fileSize);
    if (reader->Finished()) {
        fileError = reader->Error();
        EndLoad(fileError.isEmpty());
        return;
    }
    // More is queued: another turn after the events that wait. Otherwise
    // the reader's wake brings the next turn.
    if (took)
        pumpTimer->start();
}

void CTextView::EndLoad(bool ok)
{
    const qint64 bytesRead = reader ? reader->BytesRead() : 0;
    const bool grew = reader && reader->Grew();
    reader.reset();   // joins the worker
    if (pumpTimer)
        pumpTimer->stop();
    const BlockLoad done = blockLoad;
    blockLoad = BlockLoad();
    Send(SCI_SETREADONLY, 0);
    if (done.reload) {
        EndReload(done, ok, bytesRead, grew);
        return;
    }
    if (!ok) {
        // Never leave a partial text that a later save would write over
        // the whole file.
        Send(SCI_CLEARALL);
    }
    Send(SCI_SETEMPTYSELECTION, 0);
    Send(SCI_SETUNDOCOLLECTION, 1);
    Send(SCI_EMPTYUNDOBUFFER);
    Send(SCI_SETMODEVENTMASK, done.eventMask);
    if (ok) {
        filetext::LineEndCounter counter = done.counter;
        counter.Finish();
        StoreLineEnds(counter);
        Send(SCI_SETEOLMODE, done.eol < 0 ? LineEndCrLf : done.eol);
    }
    Send(SCI_SETSAVEPOINT);
    if (done.wasReadOnly)
        Send(SCI_SETREADONLY, 1);
    if (ok) {
        AfterOpen(done.path);
        if (done.plain) {
            // Colouring stays off for this document: its text has no style bytes.
            viewFlags &= ~uint32_t(FlagSyntax);
            Send(SCI_SETLEXER, 0);
            Send(SCI_STYLECLEARALL);
        }
        NoteSizeChange(bytesRead, done.fileSize, grew);
    }
    viewport()->update();
    // Those who wait for the load (the document window and the modules it
    // tells) hear of it on the next turn: the language, the settings and
    // their work together held the window too long in one turn for a large
    // file. A cancel is told at once, as its caller expects.
    finishPending = true;
    finishOk = ok;
    if (!ok && fileError.isEmpty())
        DeliverLoadFinished();
    else
        QTimer::singleShot(0, this, [this] { DeliverLoadFinished(); });
}

void CTextView::DeliverLoadFinished()
{
    if (!finishPending)
        return;
    finishPending = false;
    emit loadFinished(finishOk);
}

void CTextView::EndReload(const BlockLoad& done, bool ok, qint64 bytesRead, bool grew)
{
    Send(SCI_ENDUNDOACTION);
    if (!ok && done.touched) {
        // The old text comes back whole: a partial text must never be saved
        // over the file. (A reload that changed nothing has no undo action
        // of its own: Undo would take back the edit before it.)
        Send(SCI_UNDO);
    }
    Send(SCI_SETMODEVENTMASK, done.eventMask);
    if (ok) {
        filetext::LineEndCounter counter = done.counter;
        counter.Finish();
        StoreLineEnds(counter);
        Send(SCI_SETEOLMODE, done.eol < 0 ? LineEndCrLf : done.eol);
        Send(SCI_SETSAVEPOINT);
    }
    if (done.wasReadOnly)
        Send(SCI_SETREADONLY, 1);
    if (ok) {
        SetLineNumberMarginWidth();
        RestorePlace(done.caret, done.topDocLine);
        NoteSizeChange(bytesRead, done.fileSize, grew);
    }
    viewport()->update();
    emit reloadFinished(ok);
}

void CTextView::RestorePlace(long caret, long topDocLine)
{
    if (caret > Send(SCI_GETLENGTH))
        return;
    const long line = Send(SCI_LINEFROMPOSITION, caret);
    Send(SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    Send(SCI_SETSEL, caret, caret);
    const long wantTop = Send(SCI_VISIBLEFROMDOCLINE, topDocLine);
    Send(SCI_LINESCROLL, 0, wantTop - Send(SCI_GETFIRSTVISIBLELINE));
}

void CTextView::WaitForLoad()
{
    while (reader) {
        PumpLoad();
        if (reader)
            QThread::msleep(1);   // the worker is reading the next block
    }
    DeliverLoadFinished();
}

void CTextView::CancelLoad()
{
    if (!reader)
        return;
    reader->Cancel();
    fileError.clear();
    EndLoad(false);
}

void CTextView::ApplyEditorConfig(const QString& path, bool loaded)
{
    editorConfig = EditorConfigSettings();
    if (!editorconfig::Enabled())
        return;
    QString error;
    if (!editorconfig::Read(path, editorConfig, &error)) {
        emit statusNote(error);
        return;
    }
    editorconfig::Apply(*this, editorConfig, path, loaded);
}

void CTextView::ReloadDocument(const QString& path)
{
    const long caret = Send(SCI_GETCURRENTPOS);
    const long topDocLine = Send(SCI_DOCLINEFROMVISIBLE, Send(SCI_GETFIRSTVISIBLELINE));
    if (!LoadFileText(path, encoding, true))
        return;
    SetLineNumberMarginWidth();
    RestorePlace(caret, topDocLine);
    viewport()->update();
}

bool CTextView::SaveDocument(const QString& path)
{
    fileError.clear();
    saveLossy = false;
    if (QFileInfo(path).isDir()) {
        fileError = SystemError(EISDIR);
        return false;
    }
    if (editorconfig::Enabled())
        editorconfig::PrepareSave(*this, editorConfig);
    // A new file beside the target (its owner, group, mode, attributes)
    // renamed over it when complete; in place, after a backup copy, where
    // renaming would lose something (hard links, an owner that cannot be
    // kept, a folder that takes no new file). Any failure leaves the
    // original as it was (safesave::Writer).
    safesave::Writer out(path);
    if (!out.Open()) {
        fileError = SaveFailureText(out);
        return false;
    }

    filetext::FileTextEncoder encoder(encoding);
    int64_t written = 0;
    auto put = [&](Bytes b) -> bool {
        if (b.size == 0)
            return true;
        const int64_t limit = filetext::WriteLimitForTest();
        if (limit >= 0 && written + static_cast<int64_t>(b.size) > limit) {
            fileError = SystemError(ENOSPC);
            return false;
        }
        if (!out.Write(b.data, b.size)) {
            fileError = SaveFailureText(out);
            return false;
        }
        written += static_cast<int64_t>(b.size);
        return true;
    };

    bool ok = put(encoder.Preamble());
    const long length = Send(SCI_GETLENGTH);
    long start = 0;
    while (ok && start < length) {
        long end = std::min<long>(length, start + static_cast<long>(kBlockBytes));
        if (end < length) {
            // Ends the chunk on a character boundary.
            long boundary = Send(SCI_POSITIONBEFORE, end + 1);
            if (boundary > start)
                end = boundary;
        }
        // Reads the text where the component keeps it, without a copy.
        const char* text = reinterpret_cast<const char*>(Send(SCI_GETRANGEPOINTER, start, end - start));
        if (!text) {
            fileError = SystemError(EIO);
            ok = false;
            break;
        }
        ok = put(encoder.Encode(text, static_cast<size_t>(end - start)));
        start = end;
    }
    if (ok)
        ok = put(encoder.Finish());
    if (!ok) {
        out.Cancel();
        return false;
    }
    if (!out.Commit()) {
        fileError = SaveFailureText(out);
        return false;
    }
    saveLossy = encoder.lossy();
    // A lossy save keeps the document modified: closing it then still asks,
    // and the characters the file could not hold are not lost.
    if (!saveLossy)
        Send(SCI_SETSAVEPOINT);
    return true;
}

bool CTextView::SaveDocumentAs(const QString& path)
{
    // The new folder's files decide the clean-ups of this save and, after
    // the language is applied again, the indentation.
    ApplyEditorConfig(path, false);
    const bool ok = SaveDocument(path);
    if (!ok) {
        // Nothing was written: the document is still the file it was, so it
        // goes back to that file's tree settings and keeps its language.
        editorConfig = EditorConfigSettings();
        if (editorconfig::Enabled() && documentPath != QStringLiteral("<new>"))
            editorconfig::Read(documentPath, editorConfig);
        ReapplyLanguage(languageIndex);
        return false;
    }
    if (g_languageConfig)
        ReapplyLanguage(g_languageConfig->LanguageForFile(AnsiFileName(path)));
    return ok;
}

QString CTextView::SaveWarningText() const
{
    if (!saveLossy)
        return QString();
    return FormatUi(TranslatedUiString(2334, "Some characters cannot be represented in the ANSI code page (%s) and were "
                                             "saved as \"?\".\nThe document stays modified; save it in a Unicode "
                                             "encoding to keep them."),
                    {QString::fromLatin1(cp::IconvName(cp::ProcessCodePage()))});
}

void CTextView::SetDocumentEncoding(int e)
{
    if (e < EncodingAnsi || e > EncodingUtf8)
        e = EncodingAnsi;
    const bool changed = encoding != e;
    encoding = static_cast<TextEncoding>(e);
    // ANSI text is converted at load and save, so the component holds UTF-8
    // for every encoding and shows every character of the code page.
    Send(SCI_SETCODEPAGE, SC_CP_UTF8);
    if (changed)
        emit encodingChanged();
}

void CTextView::CountLineEnds()
{
    filetext::LineEndCounter counter;
    const long length = TextLength();
    const char* text = reinterpret_cast<const char*>(Send(SCI_GETCHARACTERPOINTER));
    if (text)
        counter.Add(text, size_t(length));
    counter.Finish();
    StoreLineEnds(counter);
}

void CTextView::StoreLineEnds(const filetext::LineEndCounter& counter)
{
    lineEndCounts[LineEndCrLf] = counter.crlf;
    lineEndCounts[LineEndCr] = counter.cr;
    lineEndCounts[LineEndLf] = counter.lf;
}

void CTextView::NoteSizeChange(qint64 bytesRead, qint64 fileSize, bool grew)
{
    if (fileSize > 0 && bytesRead < fileSize)
        emit statusNote(FormatUi(LoadUiString(str::FileShrankWhileRead),
                                 {QString::number(bytesRead), QString::number(fileSize)}));
    else if (grew)
        emit statusNote(FormatUi(LoadUiString(str::FileGrewWhileRead), {QString::number(fileSize)}));
}

bool CTextView::HasMixedLineEnds() const
{
    return (lineEndCounts[0] ? 1 : 0) + (lineEndCounts[1] ? 1 : 0) + (lineEndCounts[2] ? 1 : 0) > 1;
}

void CTextView::SetReadOnly(bool on) { Send(SCI_SETREADONLY, on ? 1 : 0); }

bool CTextView::ClearFileReadOnly(const QString& path)
{
    if (!fileinfo::ClearReadOnly(path))
        return false;
    readOnlyOnOpen = false;
    SetReadOnly(false);
    return true;
}

bool CTextView::FileCommandEnabled(int id) const
{
    if (id >= kFirstEncodingCommand && id <= kLastEncodingCommand)
        return true;
    int mode = LineEndForCommand(id);
    return mode >= 0 && mode != LineEndMode();
}

bool CTextView::FileCommandChecked(int id) const
{
    return id >= kFirstEncodingCommand && id <= kLastEncodingCommand && encoding == id - kFirstEncodingCommand;
}

bool CTextView::OnFileCommand(int id)
{
    if (id >= kFirstEncodingCommand && id <= kLastEncodingCommand) {
        const int target = id - kFirstEncodingCommand;
        if (target == encoding)
            return true;
        // The component holds UTF-8 for every encoding, so the text, the view
        // position and the clipboard all stay as they are: only the file form
        // changes. Emptying the undo history also puts the component at its
        // save point, yet the new form (and any unsaved edits) must still be
        // saved, whatever Undo does afterwards: the label and the modified
        // state have to agree until the next save.
        SetDocumentEncoding(target);
        Send(SCI_EMPTYUNDOBUFFER);
        // The edits collapse the selection: keep the whole view position.
        const long anchor = Send(SCI_GETANCHOR), caret = Send(SCI_GETCURRENTPOS);
        const long top = Send(SCI_GETFIRSTVISIBLELINE), xOffset = Send(SCI_GETXOFFSET);
        const bool ro = IsReadOnly();
        if (ro)
            SetReadOnly(false);
        auto noOpEdit = [this] {
            Send(SCI_BEGINUNDOACTION);
            SendStr(SCI_INSERTTEXT, 0, " ");
            Send(SCI_DELETERANGE, 0, 1);
            Send(SCI_ENDUNDOACTION);
        };
        // A save point that Undo cannot reach: mark it after one no-op edit,
        // undo that edit and make another. The component drops a save point
        // that lies on a discarded branch of the history, so the document
        // stays modified until it is saved (or reloaded).
        noOpEdit();
        Send(SCI_SETSAVEPOINT);
        Send(SCI_UNDO);
        noOpEdit();
        if (ro)
            SetReadOnly(true);
        Send(SCI_SETSEL, anchor, caret);
        Send(SCI_SETFIRSTVISIBLELINE, top);
        Send(SCI_SETXOFFSET, xOffset);
        return true;
    }
    const int mode = LineEndForCommand(id);
    if (mode < 0)
        return false;
    if (mode == LineEndMode() || IsReadOnly())
        return true;
    Send(SCI_SETEOLMODE, mode);
    Send(SCI_CONVERTEOLS, mode);
    return true;
}

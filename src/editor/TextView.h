#pragma once
// The editing view of a document window: a real Scintilla window driven only
// through raw SCI_* messages (sci::Send) and its SCN_* notifications.
//
// The class is implemented across several files, one per concern:
//   TextView.cpp          set-up, commands, notifications, folding, bookmarks
//   TextViewFile.cpp      loading, saving, encodings, line ends (files module)
//   TextViewLanguage.cpp  language, lexer, styles, per-language settings
// Each section below belongs to the file named in its heading.
#include <Qsci/qsciscintillabase.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>
#include "editor/DocView.h"
#include "editor/EditorConfig.h"
#include "editor/FileText.h"
#include "editor/IndentDetect.h"
#include "editor/TextEncoding.h"
#include "platform/SciWrap.h"

#include <memory>

class PropSetFile;
class QElapsedTimer;
class QTimer;
namespace textload { class Reader; }

class CTypingAids;

class CTextView : public QsciScintillaBase, public CDocView {
    Q_OBJECT
public:
    explicit CTextView(QWidget* parent = nullptr);
    ~CTextView() override;

    long Send(unsigned int msg, uintptr_t w = 0, intptr_t l = 0) const
    { return sci::Send(const_cast<CTextView*>(this), msg, w, l); }
    long SendStr(unsigned int msg, uintptr_t w, const char* s) const
    { return sci::SendStr(const_cast<CTextView*>(this), msg, w, s); }

    // CDocView
    QWidget* Widget() override { return this; }
    bool IsHexView() const override { return false; }
    void Undo() override { Send(SCI_UNDO); }
    bool CanUndo() const override;
    bool CanRedo() const override;
    bool HasSelection() const override;
    QString PositionText() const override;

    // ===== TextView.cpp: view state and commands ===========================
    // viewFlags bits.
    enum : uint32_t {
        FlagWordWrap = 1u << 0, FlagSyntax = 1u << 1, FlagLineNumbers = 1u << 2,
        FlagWhiteSpace = 1u << 3, FlagLineEnds = 1u << 4, FlagIndentGuides = 1u << 5,
        FlagModified = 1u << 6,
    };
    // Markers and indicators the view uses.
    enum { BookmarkMarker = 1, SmartIndicator = 29, MarkIndicator = 31 };

    // The view's display state (the Flag bits above).
    uint32_t ViewFlags() const { return viewFlags; }
    // Sets or clears bits of the state without applying them to the
    // component (ApplyViewFlags and ApplyLanguage read them).
    void SetViewFlag(uint32_t flags, bool on) { viewFlags = on ? (viewFlags | flags) : (viewFlags & ~flags); }
    int SelectionLength() const { return int(Send(SCI_GETSELECTIONEND) - Send(SCI_GETSELECTIONSTART)); }
    bool ClipboardMonitor() const { return clipboardMonitor; }

    // Sets bits 0-5 of viewFlags from "EditorMask" (defaults without
    // settings) and applies them to the component. Runs when the view is
    // created and again when the options are applied.
    void ApplyViewFlags();
    // Margin 0 sized for the line count (at least 4 digits); does nothing when
    // the margin is hidden unless forced.
    void SetLineNumberMarginWidth(bool force = false);
    // Makes the 0-based line visible and puts the caret at its start; lines
    // outside the text are clamped.
    void GoToLine(long line);
    // Shows a 1-based line as the third visible line and focuses the view
    // (find results, symbols).
    void ShowLine(long line);
    bool IsModified() const { return (viewFlags & FlagModified) != 0; }
    bool IsOvertype() const { return Send(SCI_GETOVERTYPE) != 0; }
    long TextLength() const { return Send(SCI_GETLENGTH); }
    // Bytes of the component's text in [start, end).
    QByteArray TextRange(long start, long end) const;
    QByteArray SelectedText() const;
    // The word for marks and searches: a single-line selection, or the word
    // around the caret; empty when none or 256 bytes or longer.
    QByteArray WordAtCaret() const;
    // One row of the view's command table: the ids it covers, what it does,
    // when it is enabled or checked (null: always enabled, never checked)
    // and how it presents itself. The frame registers each row with all of
    // it (CommandRegistry::Builder).
    struct Command {
        int first, last;
        void (*run)(CTextView& view, int id);
        bool (*enabled)(const CTextView& view, int id);
        bool (*checked)(const CTextView& view, int id);
        struct Look {
            const char* text = "";   // menu text; "%1": the number within a range
            const char* help = "";   // "status-bar help\ntool tip"
            const char* keys = "";   // default keys, "; " between them
            const char* icon = "";   // icon-theme name
            bool checkable = false;
        } look;
    };
    // Every command the text view carries out (TextViewCommands.cpp).
    static const std::vector<Command>& Commands();
    static const Command* FindCommand(int id);
    // Runs a command of the table; false when the view does not know it or
    // it is disabled.
    bool OnCommand(int id);
    // Enable / check state of a command of the table; false when the view
    // does not know the command.
    bool CommandState(int id, bool* enabled, bool* checked) const;
    void SetClipboardMonitor(bool on);
    // Fold commands, also used by margin clicks.
    void FoldAll(bool expand);
    void FoldLevel(int level, bool expand);
    void ToggleBookmark(long line);
    // Mark every occurrence of the word at the caret with the mark indicator.
    void AddMark();
    void ClearMarks();
    // Re-runs smart highlighting for the current selection and screen.
    void SmartHighlight();
    // Opens the "Go to Line" dialog and goes to the chosen line.
    void GoToLineDialog();
    // Shows the "File Property" report for this document.
    void FilePropertyDialog();
    // Gives the keys back to this view (and its window) after a modal dialog.
    void ReturnFromDialog();

    // The document's full path, set by the document window ("<new>" or any
    // path starting with "<" for an untitled document).
    void SetDocumentPath(const QString& path) { documentPath = path; }
    QString DocumentPath() const { return documentPath; }
    // Whether the menu bar (ViewMenuBar) or tool bar (ViewToolBar) is hidden,
    // for the context menu's "Show Menubar" / "Show Toolbar" entries: one
    // answer for every view, given once by the frame.
    static void SetBarHiddenQuery(std::function<bool(int barCommand)> query);

signals:
    // Save-point changes: state 0 unmodified, 1 modified.
    void modifiedChanged(int state);
    // Caret, selection or size changed: the frame refreshes the status bar.
    void statusChanged();
    // Open Selected File found a name: the frame opens it (Automatic encoding).
    void openFileRequested(const QString& path);
    // Local files dropped on the view, in the drop's order, once per drop:
    // the frame opens them as files dropped on itself.
    void filesDropped(const QStringList& paths);
    // A command chosen in the context menu: the frame routes it like a menu
    // command. Without a receiver the view carries it out itself.
    void frameCommand(int id);
    // ApplyLanguage chose a lexer and styles (also on load and Save As).
    void languageChanged();
    // The encoding label changed (SetDocumentEncoding).
    void encodingChanged();
    // A transient note for the status bar (for example a malformed
    // ".editorconfig" file that was ignored).
    void statusNote(const QString& text);
    // A load in blocks (BeginOpenDocument): bytes of the file read so far,
    // after each piece; then the end: ok, or not (fileError says why; it is
    // empty when the load was cancelled and the view left empty).
    void loadProgress(qint64 bytesRead, qint64 fileSize);
    void loadFinished(bool ok);
    // The end of a reload in blocks (BeginReloadDocument): ok, or not (the
    // view then holds its old text again; fileError says why, empty when
    // the reload was cancelled).
    void reloadFinished(bool ok);

protected:
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void OnSavePointReached();
    void OnSavePointLeft();
    void OnUpdateUi(int updated);
    void OnModified(int position, int type, int line, int levelNow, int levelPrev);
    void OnMarginClick(int position, int modifiers, int margin);
    void OnNeedShown(int position, int length);
    void OnClipboardChanged();
    void FoldChanged(long line, int levelNow, int levelPrev);
    void ExpandLines(long& line, bool doExpand, bool force, int visLevels, int level);
    void MoveLine(bool up);
    void DeleteEmptyLines();
    void TrimTrailingSpace();
    void ConvertLeadingTabs(bool toSpaces);
    void SwapWithClipboard();
    void OpenSelectedFile();
    void NextBookmark(bool forward);
    void ToggleFoldAtCaret();
    // The tail of OpenDocument: read-only state, language, .editorconfig,
    // indentation, margin.
    void AfterOpen(const QString& path);
    // One turn of a load in blocks: takes queued text for a few
    // milliseconds, then yields to the event loop.
    void PumpLoad();
    void EndLoad(bool ok);
    // Caret at `caret` (when still inside the text) and doc line topDocLine
    // at the top, as before a reload.
    void RestorePlace(long caret, long topDocLine);
    // The reader of a load in blocks and the timer that runs its turns.
    void NewReader();
    // A reload's turn: takes out old text from the end for a few
    // milliseconds; false while some is left.
    bool RemoveOldText(const QElapsedTimer& clock);
    struct BlockLoad {
        QString path;
        qint64 fileSize = 0;
        qint64 appended = 0;
        bool plain = false;
        bool wasReadOnly = false;
        long eventMask = 0;
        int eol = 0;
        // The document with room for the text is still being made on the
        // reader's thread; text is taken once it is attached.
        bool awaitingDocument = false;
        // A reload: the old text still to take out (from its end) before
        // the new text goes in, all in one undo action; the caret and the
        // top line to restore.
        bool reload = false;
        bool touched = false;   // the reload has changed the text
        qint64 removeLeft = 0;
        long caret = 0;
        long topDocLine = 0;
        filetext::LineEndCounter counter;
    };
    void EndReload(const BlockLoad& done, bool ok, qint64 bytesRead, bool grew);
    // The line-end counts of a finished count, and the note on a file that
    // changed size while it was read.
    void StoreLineEnds(const filetext::LineEndCounter& counter);
    void NoteSizeChange(qint64 bytesRead, qint64 fileSize, bool grew);
    // Makes the loader's document the view's (read-only, no undo, UTF-8);
    // false when there is none.
    bool AttachLoadDocument(void* loader);
    // loadFinished, due on the next turn after the load ended (or sooner,
    // when WaitForLoad or another load needs it).
    void DeliverLoadFinished();
    bool finishPending = false;
    bool finishOk = false;
    std::unique_ptr<textload::Reader> reader;
    BlockLoad blockLoad;
    QTimer* pumpTimer = nullptr;
    bool shownOnce = false;
    bool smartMarked = false;
    bool inSmartHighlight = false;
    // Local files of the drop being reported (SCN_URIDROPPED, one per file).
    QStringList droppedFiles;

public:
    // Indentation, completion, call tips, closing tags and braces while
    // typing; owned by the view (TypingAids.cpp).
    CTypingAids* TypingAids() const { return typingAids; }

    // ===== TextViewFile.cpp: files and encodings ===========================
    // OpenDocument found the file not writable and made the view read-only.
    bool ReadOnlyOnOpen() const { return readOnlyOnOpen; }
    // After a failed load or save: the system's reason ("No such file or
    // directory", "Is a directory", ...), for the failure message.
    const QString& FileError() const { return fileError; }
    // After a successful save of an ANSI document: some characters could not
    // be held by the code page and were written as "?". The document then
    // stays modified so the text is not lost on close; SaveWarningText()
    // gives the message to show.
    bool SaveLossy() const { return saveLossy; }
    // After a load: the first block held zero bytes (not UTF-16), and how
    // many line ends of the form (index LineEnd) the text holds.
    bool LoadedZeroBytes() const { return loadedZeroBytes; }
    uint64_t LineEndCount(int form) const { return form >= 0 && form < 3 ? lineEndCounts[form] : 0; }
    // For text put into the view without loading (pasted, recovered, made by
    // a test): the line ends it holds, counted as a load would.
    void CountLineEnds();

    // Load (detecting when requested is EncodingDetect), empty the undo
    // history, make the view read-only for a read-only file, apply the
    // language for the file name and size the line-number margin.
    bool OpenDocument(const QString& path, int requested);
    // Replace the text by the file's; the replacement is one undo action.
    // False (view unchanged) when the file cannot be opened.
    bool LoadDocument(const QString& path, int requested);
    // Load again in the current encoding, keeping caret and top line.
    void ReloadDocument(const QString& path);
    // Write through a temporary file renamed over the original only when all
    // bytes were written; true when written (the save point is then set).
    bool SaveDocument(const QString& path);
    // SaveDocument, then re-apply the language for the new name; a failed
    // write leaves the language and settings of the document's own file.
    bool SaveDocumentAs(const QString& path);
    void SetDocumentEncoding(int e);
    TextEncoding DocumentEncoding() const { return encoding; }
    int LineEndMode() const { return static_cast<int>(Send(SCI_GETEOLMODE)); }
    bool HasMixedLineEnds() const;
    void SetReadOnly(bool on);
    bool IsReadOnly() const { return Send(SCI_GETREADONLY) != 0; }
    // 510: clear the file's read-only state on disk and make the view
    // editable; false when the file could not be changed.
    bool ClearFileReadOnly(const QString& path);
    QString SaveWarningText() const;
    // Commands 501-505 (encodings) and 506-508 (line ends); false for other ids.
    bool OnFileCommand(int id);
    bool FileCommandEnabled(int id) const;
    bool FileCommandChecked(int id) const;
    // Files larger than this are refused (EFBIG): the component's memory
    // would not hold them sensibly.
    static constexpr qint64 kMaxLoadBytes = qint64(1) << 30;
    // OpenDocument without holding the window: the text arrives over many
    // turns of the event loop, read and decoded on a worker (TextLoad.h)
    // and handed to the component a few milliseconds at a time, while the
    // view shows what has come. Until loadFinished the view is read-only and
    // never counts as modified. plain: no syntax highlighting and no style
    // bytes for the text (a file too large to colour keeps its memory near
    // its size). False, with fileError, when the file cannot be opened;
    // otherwise loadFinished follows, on the turn after the text is all in
    // (also when the view is destroyed first: then nothing follows).
    bool BeginOpenDocument(const QString& path, int requested, bool plain);
    // Until loadFinished has been emitted.
    bool IsLoading() const { return reader != nullptr || finishPending; }
    // Reload from Disk without holding the window, as BeginOpenDocument
    // loads: the old text is taken out and the file's put in over many
    // turns, in one undo action (Undo brings the old text back), the view
    // read-only meanwhile; the encoding stays; caret and top line are kept.
    // False, with fileError, when the file cannot be opened (the view is
    // unchanged); otherwise reloadFinished follows.
    bool BeginReloadDocument(const QString& path);
    bool IsReloading() const { return reader != nullptr && blockLoad.reload; }
    // Stops a load in blocks and empties the view; loadFinished(false) with
    // an empty fileError follows at once. A reload in blocks is stopped with
    // the old text put back, and reloadFinished(false).
    void CancelLoad();
    // Completes a load in blocks now, holding the caller until the whole
    // text is in (for callers that must change the text at once, such as
    // the recovery of unsaved changes); loadFinished follows as usual.
    void WaitForLoad();
    // Shared by OpenDocument (keepUndo false: no undo collected) and
    // LoadDocument / ReloadDocument (keepUndo true: one undo action).
    bool LoadFileText(const QString& path, int requested, bool keepUndo);
    // What the ".editorconfig" files of the document's tree say (empty when
    // the feature is off or none apply). Read and applied by OpenDocument
    // after the language, again by Save As; the save-time clean-ups run in
    // SaveDocument and the overrides survive a language change.
    const EditorConfigSettings& EditorConfig() const { return editorConfig; }
    // Reads the settings for path and applies them (loaded: the file was
    // just read into the view). A malformed file is ignored with a statusNote.
    void ApplyEditorConfig(const QString& path, bool loaded);

    // ===== TextViewLanguage.cpp: language and styles =======================
    int LanguageIndex() const { return languageIndex; }   // index into g_languageConfig
    int LexerNumber() const { return lexerNumber; }       // SCI_GETLEXER after the lexer was set

    // A style number and a word list, as "statement.indent." and friends hold
    // them ("<style> <words>").
    struct StyledWordList {
        int styleNumber = 0;
        std::string words;
    };
    // Typing-aid settings read by ApplyLanguage, used by the typing aids.
    struct TypingAidSettings {
        std::string apiValue;                // "api." value; the files are shared through apistore
        bool indentOpening = false, indentClosing = false, indentMaintain = false;
        int statementLookback = 0;
        StyledWordList statementIndent, statementEnd, blockStart, blockEnd;
        bool indentAutomatic = false;
        int braceStyle = 0;
        bool callTipIgnoreCase = false;
        std::string callTipWordCharacters = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string callTipParametersStart = "(", callTipParametersEnd = ")";
        std::string callTipParametersSeparators = ",;";
        std::string callTipEndDefinition;
        std::string autoCompleteStartCharacters, autoCompleteFillups;
        bool autoCompleteIgnoreCase = false;
        int autoCompleteChooseSingle = 0;
        std::string wordCharacters = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    };
    const TypingAidSettings& Aids() const { return aids; }

    bool SyntaxHighlight() const { return (viewFlags & 2u) != 0; }
    // Configures the view for language index; fileName (8-bit) is the name
    // per-file keys are matched against, or null to use the language's first
    // pattern.
    void ApplyLanguage(int index, const char* fileName = nullptr);
    // Parts of ApplyLanguage that follow the options (ApplyEditorSettings).
    void ApplyTabSettings(const PropSetFile& props, const std::string& lookupName, uint32_t editorMask);
    void ApplyCaretLineAndEdge(uint32_t editorMask);
    // Expand all, clear styling, ApplyLanguage(index), margin width, recolour.
    void ReapplyLanguage(int index);
    // Styles again with the current language (font scheme changed).
    void RestyleView();
    // Takes up changed options without re-lexing: view flags, tab and
    // indentation settings, current-line highlight, long-line edge (the
    // document's .editorconfig still overrides them); a change of syntax
    // highlighting applies the language again.
    void ApplyEditorSettings();
    // Fills the 256 styles for a lexer name from the properties.
    void SetStyles(const std::string& lexerName);
    // Language menu choice for a text view: nothing when index is current,
    // else ReapplyLanguage(index).
    void SelectLanguage(int index);
    // 305 Syntax Highlight, 500 Use Tabs, 701+ languages; false for others.
    bool OnLanguageCommand(int id);
    // The user's default style string (current font scheme, or the built-in one).
    static std::string DefaultStyleString();

private:
    // ===== state, read through the accessors above =========================
    uint32_t viewFlags = 0;
    int initialZoom = 0;
    bool clipboardMonitor = false;
    CTypingAids* typingAids = nullptr;
    // The document's file form. The component always holds UTF-8 (code page
    // 65001); ANSI files are converted at load and save.
    TextEncoding encoding = EncodingUtf8;
    bool readOnlyOnOpen = false;
    QString fileError;
    bool saveLossy = false;
    bool loadedZeroBytes = false;
    uint64_t lineEndCounts[3] = {0, 0, 0};
    EditorConfigSettings editorConfig;
    // The indentation the file itself uses, found when it was opened
    // (IndentDetect.h); kept for a change of language.
    IndentStyle detectedIndent;
    QString documentPath = QStringLiteral("<new>");
    int languageIndex = 0;
    std::string languageLookup; // the name per-file keys were matched against
    int lexerNumber = 0;
    int styleCharacterSet = 1;  // "character.set" read by the last ApplyLanguage
    TypingAidSettings aids;
};

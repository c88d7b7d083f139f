#pragma once
// The macro language of template contents and tool command lines.
//
// A reference is "$(NAME)", "$(UPPER(NAME))" or "$(LOWER(NAME))". ExpandMacros
// replaces every reference whose NAME is known and leaves everything else
// exactly as typed: unknown names, a "$(" without a closing ")", and names
// of 256 characters or more. Nothing before or after such a reference is
// lost.
//
// Known names (case-sensitive, upper case only):
//   YEAR MONTH MONTH_02 MONTHNAME DAY DAY_02 HOUR HOUR_02 MINUTE DATE DATENAME
//       - the local time at expansion; DATE is 2026-12-09, DATENAME Dec-09-2026
//   FILE FILENAME FILE_PATH FILE_BASE FILE_EXT
//       - the active document's path, its name after the last "/", the folder
//         before the last "/", the name cut at its last ".", and the text after
//         the last "." anywhere in the path. For an untitled document FILE is
//         its "<new>" text and the other four are empty.
//   USER EMAIL COMPANY
//       - settings values "USER", "EMAIL", "COMPANY" of section "USER"
//         (defaults YourName, YourEmail, YourCompany), read at each expansion
//   LINE
//       - the caret's line in the active text view, counted from 1
// The file macros need an active document and LINE an active text view;
// without one they are unknown names and stay as typed. The UPPER and LOWER
// forms change the case of the date and file values; USER, EMAIL, COMPANY and
// LINE are never changed.
//
// Used by the template pane (line by line, through ExpandTemplate) and by the
// external tools (on a whole command line at once). Everything runs on the
// interface thread; the functions keep no state.
#include <QDateTime>
#include <QString>
#include <optional>

class FrameHost;

enum class CaseMode { AsIs, Upper, Lower };

// What the macros refer to, taken at the moment of expansion.
struct MacroContext {
    bool hasDocument = false;  // file macros are known only with a document
    QString path;              // the document's path; "<new>" (starts with "<") when untitled
    bool hasLine = false;      // LINE is known only with a text view
    long line = 0;             // caret line, counted from 1
    QDateTime now;             // local time; when invalid, the clock is read
};

// The context of the host's active document window (its path and, for a text
// view, the caret line) with the current local time.
MacroContext ActiveMacroContext(const FrameHost& host);

// The value of one macro, or nothing when the name is unknown (or is a file
// or line macro without a document).
std::optional<QString> MacroValue(const QString& name, CaseMode mode, const MacroContext& context);

// Replaces every known reference in `text` (see above).
QString ExpandMacros(const QString& text, const MacroContext& context);
// The same for the host's active document at this moment.
QString ExpandMacros(const QString& text, const FrameHost& host);

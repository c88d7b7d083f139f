/*
 * Turns $(NAME) references in template text into date parts, parts of the file path, user settings
 * and the caret's line number. ActiveMacroContext records the time, the active document's path and
 * the caret line. MacroValue resolves a name against that record in a set order: date names, then
 * file names, then user settings, then the line number. ExpandMacros scans the text for references
 * and asks MacroValue for each one. A reference it cannot resolve is left as typed. The UPPER and
 * LOWER forms change the case of date and file values only.
 */
#include "templates/Macros.h"

#include "host/DocumentWindow.h"
#include "host/FrameHost.h"
#include "config/AppSettings.h"
#include "editor/TextView.h"

namespace {

// These are fixed English abbreviations indexed by month minus one, so MONTHNAME does not follow
// the locale.
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString TwoDigits(int n)
{
    // Pads with zeros to width 2: 7 becomes "07" and 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString ApplyCase(const QString& value, CaseMode mode)
{
    switch (mode) {
    case CaseMode::Upper: return value.toUpper();
    case CaseMode::Lower: return value.toLower();
    case CaseMode::AsIs: break;
    }
    return value;
}

std::optional<QString> DateValue(const QString& name, const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    const QString month = QString::fromLatin1(kMonthNames[d.month() - 1]);
    if (name == QLatin1String("YEAR")) return QString::number(d.year());
    if (name == QLatin1String("MONTH")) return QString::number(d.month());
    if (name == QLatin1String("MONTH_02")) return TwoDigits(d.month());
    if (name == QLatin1String("MONTHNAME")) return month;
    if (name == QLatin1String("DAY")) return QString::number(d.day());
    if (name == QLatin1String("DAY_02")) return TwoDigits(d.day());
    if (name == QLatin1String("HOUR")) return QString::number(t.hour());
    if (name == QLatin1String("HOUR_02")) return TwoDigits(t.hour());
    if (name == QLatin1String("MINUTE")) return QString::number(t.minute());
    // With month 3 and day 5, DATE gives the year followed by "-03-05", and DATENAME gives
    // "Mar-05-" followed by the year.
    if (name == QLatin1String("DATE"))
        return QString::number(d.year()) + QLatin1Char('-') + TwoDigits(d.month()) + QLatin1Char('-') +
               TwoDigits(d.day());
    if (name == QLatin1String("DATENAME"))
        return month + QLatin1Char('-') + TwoDigits(d.day()) + QLatin1Char('-') + QString::number(d.year());
    // nullopt tells MacroValue that this is not a date name, so it goes on to check the other
    // kinds.
    return std::nullopt;
}

bool IsFileMacro(const QString& name)
{
    return name == QLatin1String("FILE") || name == QLatin1String("FILENAME") ||
           name == QLatin1String("FILE_PATH") || name == QLatin1String("FILE_BASE") ||
           name == QLatin1String("FILE_EXT");
}

QString FileValue(const QString& name, const QString& path)
{
    // FILE returns the stored path as it is, even for an untitled document.
    if (name == QLatin1String("FILE"))
        return path;
    // An untitled document has no name, folder or extension.
    if (path.startsWith(QLatin1Char('<')))
        return QString();
    // When there is no "/", slash is -1, so fileName is the whole path and FILE_PATH is empty.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    if (name == QLatin1String("FILENAME"))
        return fileName;
    if (name == QLatin1String("FILE_PATH"))
        return slash < 0 ? QString() : path.left(slash);
    if (name == QLatin1String("FILE_BASE")) {
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        // "a.tar.gz" gives "a.tar"; a name with no dot is returned whole.
        return dot < 0 ? fileName : fileName.left(dot);
    }
    // FILE_EXT: after the last "." anywhere in the path, even in a folder name.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // For "/src/v1.2/Makefile" the result is "2/Makefile".
    return dot < 0 ? QString() : path.mid(dot + 1);
}

} // namespace

MacroContext ActiveMacroContext(const FrameHost& host)
{
    MacroContext context;
    context.now = QDateTime::currentDateTime();
    // With no active document, hasDocument stays false, so the file macros stay unresolved.
    if (DocumentWindow* doc = host.ActiveDocument()) {
        context.hasDocument = true;
        context.path = doc->FilePath();
        if (CTextView* view = doc->TextView()) {
            const long pos = view->Send(QsciScintillaBase::SCI_GETCURRENTPOS);
            context.hasLine = true;
            // Scintilla counts lines from 0, but LINE shows them counted from 1.
            context.line = view->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(pos)) + 1;
        }
    }
    return context;
}

std::optional<QString> MacroValue(const QString& name, CaseMode mode, const MacroContext& context)
{
    // A default-built context holds an invalid time, so the current time is used in its place.
    const QDateTime now = context.now.isValid() ? context.now : QDateTime::currentDateTime();
    if (std::optional<QString> date = DateValue(name, now))
        return ApplyCase(*date, mode);
    if (IsFileMacro(name)) {
        // With no document, the file references stay as typed rather than becoming empty.
        if (!context.hasDocument)
            return std::nullopt;
        return ApplyCase(FileValue(name, context.path), mode);
    }
    // The user values and the line number keep their case in every form.
    if (name == QLatin1String("USER"))
        return Settings().Get(setting::UserName);
    if (name == QLatin1String("EMAIL"))
        return Settings().Get(setting::UserEmail);
    if (name == QLatin1String("COMPANY"))
        return Settings().Get(setting::UserCompany);
    if (name == QLatin1String("LINE")) {
        if (!context.hasLine)
            return std::nullopt;
        return QString::number(context.line);
    }
    return std::nullopt;
}

QString ExpandMacros(const QString& text, const MacroContext& context)
{
    static const QString upperForm = QStringLiteral("UPPER(");
    static const QString lowerForm = QStringLiteral("LOWER(");
    QString result;
    // Text between copied and scan is not yet settled. It is copied only when a later reference
    // resolves, or at the end.
    int copied = 0;  // text before this position is already in result
    int scan = 0;
    for (;;) {
        const int start = text.indexOf(QLatin1String("$("), scan);
        if (start < 0)
            break;
        int nameStart = start + 2;
        CaseMode mode = CaseMode::AsIs;
        // The case prefixes must match exactly: "$(upper(YEAR))" looks up the name "upper(YEAR",
        // which is unknown, so it stays as typed.
        if (QStringView(text).mid(nameStart).startsWith(upperForm)) {
            mode = CaseMode::Upper;
            nameStart += upperForm.size();
        } else if (QStringView(text).mid(nameStart).startsWith(lowerForm)) {
            mode = CaseMode::Lower;
            nameStart += lowerForm.size();
        }
        // Names are shorter than 256 characters, so the ")" is looked for
        // only that far: a long text full of "$(" stays linear.
        const int offset = QStringView(text).mid(nameStart, 256).indexOf(QLatin1Char(')'));
        const int close = offset < 0 ? -1 : nameStart + offset;
        if (close < 0) {
            // Scanning resumes just after "$(" and any prefix, so in "$($(YEAR)" the inner
            // reference is still found and resolved.
            scan = nameStart;  // not a reference: stays as typed
            continue;
        }
        const std::optional<QString> value = MacroValue(text.mid(nameStart, close - nameStart), mode, context);
        if (!value) {
            scan = nameStart;  // unknown name: stays as typed
            continue;
        }
        // The unsettled text up to the "$" is flushed before the value is added.
        result += QStringView(text).mid(copied, start - copied);
        result += *value;
        scan = close + 1;
        // The UPPER and LOWER forms end with a second ")". It is consumed only
        // when it is there, so "$(UPPER(YEAR)x" never swallows the "x".
        if (mode != CaseMode::AsIs && scan < text.size() && text.at(scan) == QLatin1Char(')'))
            ++scan;
        copied = scan;
    }
    // The rest of the text after the last resolved reference, including any unresolved ones, is
    // copied unchanged.
    result += QStringView(text).mid(copied);
    return result;
}

QString ExpandMacros(const QString& text, const FrameHost& host)
{
    // Builds a new context on each call, so the time and the caret line are read at the moment of
    // expansion.
    return ExpandMacros(text, ActiveMacroContext(host));
}

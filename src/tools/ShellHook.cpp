/*
 * Builds and parses the private channel between the Command pane's shell and the editor.
 * ShellStartupScript writes per-shell start-up text whose hooks print the sequence with an
 * EncodeDotCommand-shaped body. DotSequenceScanner lifts those sequences out of the terminal
 * output stream, and DecodeDotCommand checks the token and unpacks the fields. KindOfShell picks
 * the script variant and ShellQuote the quoting used inside it.
 */
#include "tools/ShellHook.h"

#include <QFileInfo>
#include <cstring>

namespace {

// Byte 0 is ESC, which Feed consumes in the Plain state, so prefix matching resumes at index 1.
const char kPrefix[] = "\033]7766;";
// sizeof counts the terminating NUL, which is not part of the prefix.
constexpr int kPrefixLen = sizeof kPrefix - 1;

// -1 for any non-hex character makes DecodeDotCommand reject the whole body.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Backslashes are doubled before quotes are replaced, so the backslash in the inserted '\'' is not
// doubled; for fish, a\b becomes 'a\\b'.
QString ShellQuote(const QString& text, ShellKind kind)
{
    QString out = text;
    if (kind == ShellKind::Fish)
        out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Example: token "t", folder "/", word ".a" arrive as "t;2f002e6100"; the token matches, five
// bytes decode to "/" NUL ".a" NUL, the final NUL is chopped and the split gives ["/", ".a"].
bool DecodeDotCommand(const QByteArray& body, const QByteArray& token, DotCommand* out)
{
    const int semi = body.indexOf(';');
    // An empty token rejects every body, so nothing is accepted until a token exists.
    if (semi < 0 || token.isEmpty() || body.left(semi) != token)
        return false;
    QByteArray hex = body.mid(semi + 1);
    // Blanks and line ends are dropped before pairing digits, so wrapped hex still decodes.
    hex.replace(' ', QByteArray()).replace('\n', QByteArray()).replace('\r', QByteArray());
    if (hex.size() % 2 != 0)
        return false;
    QByteArray raw;
    raw.reserve(hex.size() / 2);
    for (int i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // Each digit pair makes one byte: "2f" gives 2*16+15 = 47.
        raw.append(char(hi * 16 + lo));
    }
    // Every field ends in NUL, so the last byte must be one; chopping it lets split return exactly
    // one entry per field.
    if (!raw.endsWith('\0'))
        return false;
    raw.chop(1);
    const QList<QByteArray> fields = raw.split('\0');
    // The folder may be empty but the word may not; empty arguments survive as empty strings.
    if (fields.size() < 2 || fields[1].isEmpty())
        return false;
    DotCommand cmd;
    cmd.folder = QString::fromUtf8(fields[0]);
    cmd.word = QString::fromUtf8(fields[1]);
    for (int i = 2; i < fields.size(); ++i)
        cmd.args.append(QString::fromUtf8(fields[i]));
    // A null `out` makes this a pure validity check.
    if (out)
        *out = cmd;
    return true;
}

// toHex writes lowercase digits with no separators, which DecodeDotCommand reads back unchanged.
QByteArray EncodeDotCommand(const QByteArray& token, const DotCommand& command)
{
    QByteArray raw = command.folder.toUtf8() + '\0' + command.word.toUtf8() + '\0';
    for (const QString& a : command.args)
        raw += a.toUtf8() + '\0';
    return token + ';' + raw.toHex();
}

// All state lives in the members, so a sequence may be cut at any byte between calls; ordinary
// bytes go to `data` and finished bodies to `body`, in stream order.
void DotSequenceScanner::Feed(const char* bytes, size_t len, const DataFn& data, const BodyFn& body)
{
    size_t i = 0;
    while (i < len) {
        if (state == Plain) {
            // memchr finds the next ESC so a whole run of ordinary bytes goes out in one `data`
            // call.
            const void* esc = std::memchr(bytes + i, '\033', len - i);
            const size_t stop = esc ? size_t(static_cast<const char*>(esc) - bytes) : len;
            if (stop > i)
                data(bytes + i, stop - i);
            i = stop;
            // The ESC is consumed here and counts as the first matched prefix byte.
            if (i < len) {
                state = Prefix;
                matched = 1;
                ++i;
            }
        } else if (state == Prefix) {
            if (bytes[i] == kPrefix[matched]) {
                ++matched;
                ++i;
                if (matched == kPrefixLen) {
                    state = Body;
                    collected.clear();
                    overflow = false;
                }
            } else {
                // Not ours: hand the partial prefix on and look at this byte
                // again as ordinary output (it may start a new escape).
                data(kPrefix, size_t(matched));
                // `i` is not advanced, so the mismatching byte is looked at again in the Plain
                // state.
                state = Plain;
                matched = 0;
            }
        } else if (state == Body) {   // up to BEL, or ESC \ (the string terminator)
            const char* start = bytes + i;
            size_t n = 0;
            while (i + n < len && start[n] != '\007' && start[n] != '\033')
                ++n;
            if (!overflow) {
                // A body over kMaxBody (exactly 1 << 20 bytes still fits) is cleared and ignored
                // until its terminator, then reported nowhere.
                if (collected.size() + qsizetype(n) > kMaxBody) {
                    overflow = true;
                    collected.clear();
                } else {
                    collected.append(start, qsizetype(n));
                }
            }
            i += n;
            // Input ran out mid-body: state and `collected` carry over to the next Feed.
            if (i >= len)
                break;
            const bool esc = bytes[i] == '\033';
            ++i;
            if (!overflow)
                body(collected);
            collected.clear();
            overflow = false;
            // ESC ends the body; a following "\" belongs to the terminator,
            // even when it comes with the next read.
            state = esc ? BodyEsc : Plain;
        } else {   // BodyEsc: the ESC that ended a body
            if (bytes[i] == '\\') {
                ++i;
                state = Plain;
            } else {
                // Not a terminator: the ESC begins whatever follows.
                state = Prefix;
                // `i` stays put, so this byte is compared with the prefix's second byte.
                matched = 1;
            }
        }
    }
}

// Only the file name counts and must match exactly: "/usr/bin/zsh" gives Zsh, while "sh" or
// "bash5" give Posix.
ShellKind KindOfShell(const QString& program)
{
    const QString name = QFileInfo(program).fileName();
    if (name == QLatin1String("bash"))
        return ShellKind::Bash;
    if (name == QLatin1String("zsh"))
        return ShellKind::Zsh;
    if (name == QLatin1String("fish"))
        return ShellKind::Fish;
    return ShellKind::Posix;
}

// Fish returns early with its own functions and ignores `userRc`; other shells get the user's
// start-up file first, then the hook, then `initScript`.
QByteArray ShellStartupScript(ShellKind kind, bool userRc, const QString& initScript)
{
    QByteArray s = "# Written by Scrivlet for the shell of its Command pane.\n";
    if (kind == ShellKind::Fish) {
        // The dot commands' sequence, printed by the external printf: fish
        // strings cannot hold the NUL bytes between the fields.
        s += "function __scrivlet_dot\n"
             "    command printf '\\033]7766;%s;%s\\007' \"$SCRIVLET_DOT_TOKEN\" "
             "(command printf '%s\\0' \"$PWD\" $argv | od -An -v -tx1 | tr -d ' \\n')\n"
             "end\n"
             "function .open; __scrivlet_dot .open $argv; end\n"
             "function .about; __scrivlet_dot .about $argv; end\n"
             "function fish_command_not_found\n"
             "    if string match -q -- '.?*' $argv[1]\n"
             "        __scrivlet_dot $argv\n"
             "        return 0\n"
             "    end\n"
             "    printf 'fish: Unknown command: %s\\n' $argv[1] >&2\n"
             "end\n";
        // "tools/init.sh" becomes "tools/init.fish"; any other name is sourced as given if the
        // file exists.
        QString fishInit = initScript;
        if (fishInit.endsWith(QLatin1String(".sh")))
            fishInit = fishInit.left(fishInit.size() - 3) + QStringLiteral(".fish");
        if (!fishInit.isEmpty() && QFileInfo(fishInit).isFile())
            s += "source " + ShellQuote(fishInit, kind).toLocal8Bit() + "\n";
        return s;
    }
    // The user's file is read before the hooks are defined, so a bash handler it sets is captured
    // below instead of being overwritten unseen.
    if (userRc) {
        if (kind == ShellKind::Bash)
            s += "[ -f \"$HOME/.bashrc\" ] && . \"$HOME/.bashrc\"\n";
        else if (kind == ShellKind::Zsh)
            s += "ZDOTDIR=\"$HOME\"; [ -f \"$HOME/.zshrc\" ] && . \"$HOME/.zshrc\"\n";
    }
    // Words starting with "." go to the editor; anything else keeps the
    // shell's usual message (or a handler the user's start-up file set).
    const QByteArray hookBody =
        "    printf '\\033]7766;%s;%s\\007' \"$SCRIVLET_DOT_TOKEN\" "
        "\"$(printf '%s\\0' \"$PWD\" \"$@\" | od -An -v -tx1 | tr -d ' \\n')\"\n"
        "    return 0\n";
    // Aliases cover only the six spellings listed; any other dot word reaches the shell as an
    // unknown command.
    if (kind == ShellKind::Posix) {
        // No hook for unknown commands: the two commands are aliases.
        if (userRc)
            s += "[ -f \"$HOME/.shrc\" ] && . \"$HOME/.shrc\"\n";
        s += "__scrivlet_dot() {\n" + hookBody + "}\n";
        for (const char* word : {".open", ".OPEN", ".Open", ".about", ".ABOUT", ".About"})
            s += QByteArray("alias ") + word + "='__scrivlet_dot " + word + "'\n";
    }
    if (kind == ShellKind::Bash) {
        // An existing handler is re-declared under a new name from its own listing (its first
        // line, the old name, is skipped), and the new handler calls it for words without a
        // leading dot.
        s += QByteArray("if declare -F command_not_found_handle >/dev/null; then\n"
             "  eval \"__scrivlet_prev_cnf() $(declare -f command_not_found_handle | tail -n +2)\"\n"
             "fi\n"
             "command_not_found_handle() {\n"
             "  case \"$1\" in .?*)\n") + hookBody + "  esac\n"
             "  if declare -F __scrivlet_prev_cnf >/dev/null; then __scrivlet_prev_cnf \"$@\"; return $?; fi\n"
             "  printf 'bash: %s: command not found\\n' \"$1\" >&2\n"
             "  return 127\n"
             "}\n";
    } else if (kind == ShellKind::Zsh) {
        // Zsh gets a fresh handler; a handler already defined is replaced, not chained.
        s += QByteArray("command_not_found_handler() {\n"
             "  case \"$1\" in .?*)\n") + hookBody + "  esac\n"
             "  printf 'zsh: command not found: %s\\n' \"$1\" >&2\n"
             "  return 127\n"
             "}\n";
    }
    // The init script is quoted for a POSIX shell and sourced last, so it can override what came
    // before.
    if (!initScript.isEmpty() && QFileInfo(initScript).isFile())
        s += ". " + ShellQuote(initScript).toLocal8Bit() + "\n";
    return s;
}

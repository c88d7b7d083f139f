#pragma once
// How the shell in the Command pane talks back to the editor.
//
// Command words beginning with "." (".open", ".about") are not programs: the
// shell's hook for unknown commands prints a private escape sequence
//
//     ESC ] 7766 ; <token> ; <hex> BEL
//
// where <hex> is the hexadecimal form of the shell's current folder, the
// command word and each argument, every one ended by a NUL byte. The shell
// has already split and unquoted the arguments, so names with blanks arrive
// whole. The token is a random value handed to the shell in its
// environment: a file that merely contains the sequence (cat of a log, a
// hostile download) does not carry the token and is ignored.
//
// The terminal widget removes every such sequence from the output before
// the emulator sees it (DotSequenceScanner) and acts on the ones with the
// right token.
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

// Which start-up file the Command pane writes for a shell, and how text is
// quoted for it.
//  - bash and zsh: the hook for unknown commands catches every dot word;
//  - fish: .open and .about are functions, other dot words go through its
//    hook for unknown commands (fish still prints its own note for those);
//  - sh, dash and other POSIX shells have no such hook: .open and .about are
//    aliases (in lower and upper case), other dot words are unknown commands.
enum class ShellKind { Bash, Zsh, Fish, Posix };
ShellKind KindOfShell(const QString& program);

// A string quoted for a POSIX shell: 'it'\''s' for it's. For fish, whose
// single quotes take \\ and \' as escapes, a backslash is doubled too.
QString ShellQuote(const QString& text, ShellKind kind = ShellKind::Posix);

struct DotCommand {
    QString folder;     // the shell's current folder
    QString word;       // ".open", ".about", ... as typed
    QStringList args;
};
Q_DECLARE_METATYPE(DotCommand)

// Decodes the body of a sequence ("<token>;<hex>"). False when the token
// differs, the hex is malformed or there is no command word.
bool DecodeDotCommand(const QByteArray& body, const QByteArray& token, DotCommand* out);
// The body the shell would send (tests and the scripts use the same form).
QByteArray EncodeDotCommand(const QByteArray& token, const DotCommand& command);

// Splits a terminal output stream into ordinary bytes and private
// sequences. Sequences may be split across calls; a sequence longer than
// kMaxBody is dropped whole. Ordinary bytes keep their order relative to
// the sequences, so an action taken for a sequence happens exactly between
// the output before it and the output after it.
class DotSequenceScanner {
public:
    static constexpr int kMaxBody = 1 << 20;
    using DataFn = std::function<void(const char* bytes, size_t len)>;
    using BodyFn = std::function<void(const QByteArray& body)>;

    void Feed(const char* bytes, size_t len, const DataFn& data, const BodyFn& body);

private:
    enum State { Plain, Prefix, Body, BodyEsc };
    State state = Plain;
    int matched = 0;        // bytes of the prefix matched so far
    QByteArray collected;   // body bytes so far
    bool overflow = false;
};

// The start-up script for a shell: the user's own start-up file (unless
// `userRc` is false; fish reads its own), the hook for dot commands, then
// `initScript` when the file exists (for fish, the file of the same name
// ending in .fish, since a POSIX script cannot be sourced there).
QByteArray ShellStartupScript(ShellKind kind, bool userRc, const QString& initScript);

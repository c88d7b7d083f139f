#pragma once
// Finds the places that compilers, interpreters and grep name in their
// output, so a click (or Next Error) can open the file at the line.
//
// Forms recognised, one per output line:
//   file:line:col: message      gcc, clang, many linters
//   file:line: message          gcc without columns, grep -n over files
//   file(line): message         older compilers
//   File "file", line N, ...    Python tracebacks (the message is the rest)
// and make's "Entering directory 'X'" / "Leaving directory 'X'", which move
// the folder that later relative names are resolved against.
//
// The scanner works on raw bytes as they arrive, in pieces of any size. A
// line is kept up to kMaxLine bytes (the rest is skipped up to its end, so a
// megabyte line costs one pass and no memory); escape sequences (colours)
// are removed before matching, and text after the last carriage return
// counts (progress lines that redraw themselves). It never touches the file
// system: whether a name is a real file is the caller's question.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct ToolError {
    QString file;          // as written in the output
    QString folder;        // the folder it is relative to (tool or make's)
    int line = 0;          // 1-based
    int column = 0;        // 1-based; 0 when not given
    QString message;
    // The absolute path: `file` when absolute, else `folder` + `file`,
    // cleaned ("a/../b" becomes "b"). Empty for an empty name.
    QString Path() const;
};

// One line of text, escape sequences already removed: the place it names,
// if any. `folder` is filled in from the argument.
bool ParseErrorLine(const QString& text, const QString& folder, ToolError* out);

// Removes terminal escape sequences (CSI, OSC, two-byte ESC forms) and other
// control characters but tab from one line of output.
QByteArray StripEscapes(const QByteArray& line);

class ErrorScanner {
public:
    static constexpr int kMaxLine = 4096;
    static constexpr int kMaxFolderDepth = 64;
    static constexpr int kMaxFolderLength = 4096;

    using Sink = std::function<void(const ToolError& error)>;
    explicit ErrorScanner(const QString& folder = QString());

    // Output bytes, any size, in order. `sink` gets each error as its line
    // completes.
    void Feed(const char* bytes, size_t len, const Sink& sink);
    // The last line when it has no line end yet.
    void Finish(const Sink& sink);
    // The folder relative names are resolved against now.
    QString Folder() const;

private:
    void Line(const Sink& sink);

    QString baseFolder;
    QStringList makeFolders;     // make's folder stack, innermost last
    QByteArray current;          // the line so far (at most kMaxLine bytes)
    bool skipping = false;       // the line is over kMaxLine: rest ignored
    bool pendingReturn = false;  // the last piece ended with a carriage return
};

#pragma once
// Helpers for the symbols tests: source files in a temporary folder, fake
// ctags programs (shell scripts) for the failure cases, and waiting for a
// signal while the event loop runs.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include "symbols/Tagger.h"

namespace symtest {

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes,
                         bool executable = false)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Installs a fake ctags for the test's lifetime.
class ScopedTagger {
public:
    explicit ScopedTagger(const QString& program) { SetTaggerProgram(program); }
    ~ScopedTagger() { SetTaggerProgram(QString()); }
};

// A small C++ file and what `ctags -n --fields=fkns -f -` reports for it.
inline const QByteArray& WidgetSource()
{
    static const QByteArray source =
        "#define LIMIT 3\n"                        // 1
        "struct Point { int x; int y; };\n"       // 2
        "class Widget {\n"                        // 3
        "public:\n"                               // 4
        "    void draw();\n"                      // 5
        "    int size;\n"                         // 6
        "};\n"                                    // 7
        "void Widget::draw() {}\n"                // 8
        "static int helper(int a) { return a; }\n"  // 9
        "int total;\n";                           // 10
    return source;
}

} // namespace symtest

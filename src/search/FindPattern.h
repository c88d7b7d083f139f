#pragma once
// Turning the find and replace texts into the bytes the editing component
// (or the Find in Files scanner) searches for, and the option bits into the
// component's search flags.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace search {

// Backslash escapes: \a \b \f \n \r \t \v, one to three octal digits, \x with
// one or two hexadecimal digits (\x alone gives a zero byte), any other
// character stands for itself, a trailing backslash is kept.
QByteArray ExpandEscapes(const QByteArray& bytes);

// For regular expressions: only a backslash, the digit 0 and two octal
// digits become the byte of those two digits; every other byte, backslashes
// included, is left for the expression engine.
QByteArray ExpandOctalEscapes(const QByteArray& bytes);

// The text in the component's own form: UTF-8 when the component's code page
// is 65001 (every document is held that way), the process ANSI code page
// otherwise.
QByteArray ComponentBytes(const QString& text, int componentCodePage);
QString ComponentText(const QByteArray& bytes, int componentCodePage);

// ComponentBytes, then the escape expansion chosen by the flags
// (findflag::AllowEscapes, findflag::RegularExpression). An embedded zero
// byte produced by an escape is part of the result.
QByteArray PreparePattern(const QString& text, uint32_t flags, int componentCodePage);

// findflag::WholeWord, MatchCase, RegularExpression -> SCFIND_WHOLEWORD,
// SCFIND_MATCHCASE, SCFIND_REGEXP; nothing else.
int ComponentFlags(uint32_t flags);

} // namespace search

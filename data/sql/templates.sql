-- Template groups that come with the program. Each table is one group of
-- the Template pane, listed by name; each row is one template (Gap 1: a
-- separator row). In a template the first "|" marks where the caret goes,
-- and $(NAME) references are expanded on insertion (DATE, YEAR, FILENAME,
-- FILE_BASE, USER, EMAIL, COMPANY, LINE, ... and the UPPER(...) and
-- LOWER(...) forms). Lines are written here with LF and stored with CR LF,
-- as the Edit Template dialog stores them.

CREATE TABLE C(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO C (Gap, Name, Content) VALUES
(0, 'File header', '/*
 * $(FILENAME)
 *
 * |
 *
 * Copyright (c) $(YEAR) $(COMPANY)
 * Written by $(USER) <$(EMAIL)> on $(DATE)
 */
'),
(0, 'Include guard', '#ifndef $(UPPER(FILE_BASE))_H
#define $(UPPER(FILE_BASE))_H

|

#endif /* $(UPPER(FILE_BASE))_H */
'),
(0, 'main', '#include <stdio.h>

int main(int argc, char *argv[])
{
    |
    return 0;
}
'),
(1, '', ''),
(0, 'if', 'if (|) {
}'),
(0, 'if else', 'if (|) {
} else {
}'),
(0, 'for', 'for (int i = 0; i < |; ++i) {
}'),
(0, 'while', 'while (|) {
}'),
(0, 'do while', 'do {
    |
} while ();'),
(0, 'switch', 'switch (|) {
case :
    break;
default:
    break;
}'),
(1, '', ''),
(0, 'struct', 'struct | {
};'),
(0, 'typedef struct', 'typedef struct {
    |
} ;'),
(0, 'TODO comment', '/* TODO($(USER), $(DATE)): | */');

CREATE TABLE CMake(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO CMake (Gap, Name, Content) VALUES
(0, 'Project', 'cmake_minimum_required(VERSION 3.20)
project(| VERSION 1.0 LANGUAGES CXX)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
'),
(0, 'Executable', 'add_executable(| main.cpp)
target_compile_options( PRIVATE -Wall -Wextra)
'),
(0, 'Library', 'add_library(| STATIC)
target_include_directories( PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
'),
(0, 'find_package', 'find_package(| REQUIRED)'),
(0, 'if', 'if(|)
endif()'),
(0, 'foreach', 'foreach(item |)
endforeach()'),
(0, 'function', 'function(|)
endfunction()'),
(0, 'option', 'option(| "" OFF)'),
(0, 'Tests', 'enable_testing()
add_test(NAME | COMMAND )
');

CREATE TABLE Cpp(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO Cpp (Gap, Name, Content) VALUES
(0, 'File header', '// $(FILENAME)
//
// |
//
// Copyright (c) $(YEAR) $(COMPANY)
'),
(0, 'pragma once', '#pragma once
|'),
(0, 'main', '#include <iostream>

int main(int argc, char* argv[])
{
    |
    return 0;
}
'),
(1, '', ''),
(0, 'class', 'class $(FILE_BASE) {
public:
    $(FILE_BASE)();
    ~$(FILE_BASE)();
|
private:
};'),
(0, 'namespace', 'namespace | {

} // namespace'),
(0, 'range for', 'for (const auto& item : |) {
}'),
(0, 'try catch', 'try {
    |
} catch (const std::exception& e) {
}'),
(0, 'lambda', '[&](|) {
}'),
(1, '', ''),
(0, 'unique_ptr', 'std::unique_ptr<|> p = std::make_unique<>();'),
(0, 'static_cast', 'static_cast<|>()');

CREATE TABLE HTML(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO HTML (Gap, Name, Content) VALUES
(0, 'Page', '<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>|</title>
</head>
<body>
</body>
</html>
'),
(0, 'Stylesheet link', '<link rel="stylesheet" href="|">'),
(0, 'Script', '<script src="|"></script>'),
(1, '', ''),
(0, 'div', '<div class="|">
</div>'),
(0, 'Link', '<a href="|"></a>'),
(0, 'Image', '<img src="|" alt="">'),
(0, 'List', '<ul>
  <li>|</li>
</ul>'),
(0, 'Table', '<table>
  <tr>
    <th>|</th>
  </tr>
  <tr>
    <td></td>
  </tr>
</table>'),
(0, 'Form', '<form action="|" method="post">
  <label for="name">Name</label>
  <input id="name" name="name" type="text">
  <button type="submit">Send</button>
</form>'),
(1, '', ''),
(0, 'Comment', '<!-- | -->');

CREATE TABLE Python(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO Python (Gap, Name, Content) VALUES
(0, 'Script', '#!/usr/bin/env python3
"""$(FILENAME): |

Written by $(USER) on $(DATE).
"""


def main():
    pass


if __name__ == "__main__":
    main()
'),
(0, 'Main guard', 'if __name__ == "__main__":
    |'),
(1, '', ''),
(0, 'def', 'def |():
    pass'),
(0, 'class', 'class |:
    def __init__(self):
        pass'),
(0, 'for', 'for item in |:
    pass'),
(0, 'with open', 'with open(|, encoding="utf-8") as f:
    data = f.read()'),
(0, 'try except', 'try:
    |
except Exception as e:
    raise'),
(1, '', ''),
(0, 'argparse', 'import argparse

parser = argparse.ArgumentParser(description="|")
parser.add_argument("path")
args = parser.parse_args()'),
(0, 'dataclass', 'from dataclasses import dataclass


@dataclass
class |:
    name: str = ""');

CREATE TABLE Shell(ID INTEGER PRIMARY KEY AUTOINCREMENT, Gap INTEGER DEFAULT 0, Name varchar(30), Content text);
INSERT INTO Shell (Gap, Name, Content) VALUES
(0, 'Script', '#!/usr/bin/env bash
# $(FILENAME): |
# Written by $(USER) on $(DATE).
set -euo pipefail
'),
(0, 'Script folder', 'here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"|'),
(1, '', ''),
(0, 'if', 'if [ | ]; then
fi'),
(0, 'for files', 'for f in |; do
    echo "$f"
done'),
(0, 'while read', 'while IFS= read -r line; do
    echo "$line"
done < |'),
(0, 'case', 'case "$1" in
    |)
        ;;
    *)
        echo "usage: $0" >&2
        exit 1
        ;;
esac'),
(0, 'function', '|() {
    local arg="$1"
}'),
(1, '', ''),
(0, 'Cleanup trap', 'tmp="$(mktemp -d)"
trap ''rm -rf "$tmp"'' EXIT
|');

-- Store every line end as CR LF.
UPDATE C SET Content = replace(Content, char(10), char(13, 10));
UPDATE CMake SET Content = replace(Content, char(10), char(13, 10));
UPDATE Cpp SET Content = replace(Content, char(10), char(13, 10));
UPDATE HTML SET Content = replace(Content, char(10), char(13, 10));
UPDATE Python SET Content = replace(Content, char(10), char(13, 10));
UPDATE Shell SET Content = replace(Content, char(10), char(13, 10));

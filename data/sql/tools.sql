-- The external tools of the Tool menu.
-- Flags: 1 run in the command window, 2 only with an open file, 4 show the
-- command window, 8 save a modified file without asking, 16 reload after the
-- run, 32 run as a batch file, 64 wait for the process to end.
-- Shortcut: comma-separated accelerator numbers (flags + 65536 * key code).
-- Filters: semicolon-separated file patterns; empty for every file.
CREATE TABLE tools(
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name varchar(64) NOT NULL DEFAULT '',
    Command text NOT NULL DEFAULT '',
    Dir text,
    Shortcut text NOT NULL DEFAULT '',
    Filters text NOT NULL DEFAULT '',
    Flags INTEGER NOT NULL DEFAULT 0
);

INSERT INTO tools (Name, Command, Dir, Shortcut, Filters, Flags) VALUES
 ('Build with make', 'make', '$(FILE_PATH)', '', '', 15),
 ('Compile C++ file', 'g++ -std=c++17 -Wall -Wextra -g -o "$(FILE_BASE)" "$(FILE)"', '$(FILE_PATH)', '',
  '*.cpp;*.cc;*.cxx;*.c++', 15),
 ('Compile C file', 'gcc -Wall -Wextra -g -o "$(FILE_BASE)" "$(FILE)"', '$(FILE_PATH)', '', '*.c', 15),
 ('Run Python script', 'python3 "$(FILE)"', '$(FILE_PATH)', '', '*.py;*.pyw', 15),
 ('Run shell script', 'bash "$(FILE)"', '$(FILE_PATH)', '', '*.sh;*.bash', 15),
 ('Git status', 'git status', '$(FILE_PATH)', '', '', 7),
 ('Open containing folder', 'xdg-open "$(FILE_PATH)"', '$(FILE_PATH)', '', '', 2);

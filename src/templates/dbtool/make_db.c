/* Build-time tool: creates the shipped scrivlet.db from SQL text files.
 *
 *   sv_makedb OUTPUT.db FILE.sql...
 *
 * The files run in the given order inside one transaction into a fresh
 * database written under a temporary name; only a complete database replaces
 * OUTPUT, so a failed build never leaves a half-filled file behind. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char* read_file(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "sv_makedb: cannot read %s\n", path);
        return NULL;
    }
    size_t cap = 1 << 16, len = 0;
    char* buf = malloc(cap + 1);
    size_t n;
    while (buf && (n = fread(buf + len, 1, cap - len, f)) > 0) {
        len += n;
        if (len == cap) {
            char* grown = realloc(buf, cap * 2 + 1);
            if (!grown) {
                free(buf);
                buf = NULL;
                break;
            }
            buf = grown;
            cap *= 2;
        }
    }
    int failed = ferror(f);
    fclose(f);
    if (!buf || failed) {
        free(buf);
        fprintf(stderr, "sv_makedb: cannot read %s\n", path);
        return NULL;
    }
    buf[len] = '\0';
    return buf;
}

static int run(sqlite3* db, const char* sql, const char* what)
{
    char* error = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &error) != SQLITE_OK) {
        fprintf(stderr, "sv_makedb: %s: %s\n", what, error ? error : "unknown error");
        sqlite3_free(error);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: sv_makedb OUTPUT.db FILE.sql...\n");
        return 2;
    }
    const char* output = argv[1];
    size_t tmplen = strlen(output) + 8;
    char* temporary = malloc(tmplen);
    if (!temporary)
        return 1;
    snprintf(temporary, tmplen, "%s.build", output);
    remove(temporary);

    sqlite3* db = NULL;
    if (sqlite3_open(temporary, &db) != SQLITE_OK) {
        fprintf(stderr, "sv_makedb: cannot create %s: %s\n", temporary, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        free(temporary);
        return 1;
    }
    int ok = run(db, "BEGIN", "begin");
    for (int i = 2; ok && i < argc; ++i) {
        char* sql = read_file(argv[i]);
        ok = sql && run(db, sql, argv[i]);
        free(sql);
    }
    ok = ok && run(db, "COMMIT", "commit");
    if (sqlite3_close(db) != SQLITE_OK)
        ok = 0;
    if (ok && rename(temporary, output) != 0) {
        perror("sv_makedb: rename");
        ok = 0;
    }
    if (!ok)
        remove(temporary);
    free(temporary);
    return ok ? 0 : 1;
}

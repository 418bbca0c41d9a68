/*
 * eventlog - a sample VelkChat plugin.
 *
 * Appends every event it receives, with its texts, to eventlog.txt in the plugin's folder. Past 1 MiB the
 * file becomes eventlog.txt.1 (replacing an older one) and a new file starts, so the two stay under 2 MiB.
 * Control characters in texts (line breaks a peer typed, escape sequences) are written as '?', so one
 * event is one line.
 *
 * Build: cc -shared -fPIC -O2 -I../include -o eventlog.so eventlog.c
 */
#include <velk_plugin.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#define LOG_NAME "eventlog.txt"
#define MAX_LOG_BYTES (1024L * 1024L)

static int CallBack(int event, const void* argument, const char* data);

static VelkPluginDescriptor g_descriptor = {
    "Writes every event with its texts to eventlog.txt beside the plugin", /* description */
    "VelkChat samples",                                                    /* author */
    "Event log",                                                           /* name */
    "eventlog 1.0",                                                        /* extra */
    NULL,
    NULL,
    NULL,
    NULL,
    NULL, /* the host's */
    CallBack,
    NULL,
};

static char g_path[4096];
static char g_rotated[4100];

/* The log beside the library: the folder of the library path the host wrote into the descriptor. */
static int SetPaths(void) {
    const char* library = g_descriptor.library_path;
    const char* slash = library ? strrchr(library, '/') : NULL;
    size_t folder;
    if (!slash)
        return 0;
    folder = (size_t)(slash - library) + 1;
    if (folder + sizeof LOG_NAME + 2 > sizeof g_path)
        return 0;
    memcpy(g_path, library, folder);
    strcpy(g_path + folder, LOG_NAME);
    snprintf(g_rotated, sizeof g_rotated, "%s.1", g_path);
    return 1;
}

static void WriteText(FILE* file, const char* text) {
    const unsigned char* c;
    fputs(" | ", file);
    if (!text) {
        fputs("-", file);
        return;
    }
    for (c = (const unsigned char*)text; *c; ++c)
        fputc(*c < 0x20 || *c == 0x7f ? '?' : *c, file);
}

static void Append(int event, const void* argument, const char* data) {
    struct stat info;
    FILE* file;
    time_t now = time(NULL);
    struct tm local;
    char stamp[32];
    if (!g_path[0] && !SetPaths())
        return;
    if (stat(g_path, &info) == 0 && info.st_size >= MAX_LOG_BYTES)
        rename(g_path, g_rotated);
    file = fopen(g_path, "a");
    if (!file)
        return;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    fprintf(file, "%s %d", stamp, event);
    switch (velk_event_argument(event)) {
    case VELK_ARGUMENT_RECORD: {
        const VelkPluginEventRecord* record = (const VelkPluginEventRecord*)argument;
        WriteText(file, record->nick);
        WriteText(file, record->computer);
        WriteText(file, record->ip);
        WriteText(file, record->logon);
        WriteText(file, record->mode);
        WriteText(file, record->mode_message);
        break;
    }
    case VELK_ARGUMENT_TEXT:
        WriteText(file, (const char*)argument);
        break;
    default:
        break;
    }
    if (data)
        WriteText(file, data);
    fputc('\n', file);
    fclose(file);
}

static int CallBack(int event, const void* argument, const char* data) {
    Append(event, argument, data);
    return 0;
}

VELK_PLUGIN_EXPORT VelkPluginDescriptor* Init(void) {
    g_path[0] = '\0';
    return &g_descriptor;
}

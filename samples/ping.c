/*
 * ping - a sample VelkChat plugin.
 *
 * Answers the chat line "!ping" on #Main with "pong" (through the input-line command, so the send guard
 * of the program applies), and shows a balloon when a private message arrives.
 *
 * Build: cc -shared -fPIC -O2 -I../include -o ping.so ping.c
 */
#include <velk_plugin.h>

#include <stdio.h>
#include <string.h>

static int CallBack(int event, const void* argument, const char* data);

static VelkPluginDescriptor g_descriptor = {
    "Answers !ping on #Main with pong and shows a balloon for private messages", /* description */
    "VelkChat samples",                                                          /* author */
    "Ping",                                                                      /* name */
    "ping 1.0",                                                                  /* extra */
    NULL,
    NULL,
    NULL,
    NULL,
    NULL, /* the host's */
    CallBack,
    NULL,
};

/* "!ping", allowing blanks around it. */
static int IsPing(const char* line) {
    size_t length;
    if (!line)
        return 0;
    while (*line == ' ' || *line == '\t')
        ++line;
    length = strlen(line);
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r' ||
                          line[length - 1] == '\n'))
        --length;
    return length == 5 && strncmp(line, "!ping", 5) == 0;
}

static int CallBack(int event, const void* argument, const char* data) {
    const VelkPluginEventRecord* record = (const VelkPluginEventRecord*)argument;
    char title[160];
    switch (event) {
    case VELK_EVENT_CHAT_LINE:
        /* mode holds the page key for chat lines; page 0 is always #Main. */
        if (record && strcmp(record->mode, "#Main") == 0 && IsPing(data))
            velk_command_record(&g_descriptor, VELK_CMD_SEND_LINE, 0, "pong", NULL);
        break;
    case VELK_EVENT_MESSAGE:
        if (record) {
            snprintf(title, sizeof title, "Private message from %s", record->nick);
            velk_command_record(&g_descriptor, VELK_CMD_SHOW_BALLOON, 10, data ? data : "", title);
        }
        break;
    case VELK_EVENT_CONFIGURE:
    case VELK_EVENT_ABOUT:
        velk_command_record(&g_descriptor, VELK_CMD_APPEND_HTML, -1,
                            "<i>Ping plugin: answers <b>!ping</b> on #Main with <b>pong</b>.</i>", NULL);
        break;
    default:
        break;
    }
    return 0;
}

VELK_PLUGIN_EXPORT VelkPluginDescriptor* Init(void) {
    return &g_descriptor;
}

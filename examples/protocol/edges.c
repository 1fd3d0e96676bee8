/* A protocol decoder library: the rising and falling edges of one trace line, with the time
   since the edge before. Arguments: <line> [<minimum-width>]; an edge closer than the minimum
   width (in time units) to the one before is a glitch and listed as such.
   Find looks for RISE or FALL; the statistic classes are "rise", "fall" and "glitch". */
#include <stdint.h>

#include "proto_api.h"

typedef struct {
    int64_t time;
    int64_t width; /* since the edge before; 0 for the first */
    int32_t level;
    int32_t glitch;
} Edge;

typedef struct {
    int32_t minimum[3]; /* value, range low, range high */
    int32_t find;
} Settings;

static int Decode(ProtoContext* c, void* out, int capacity, const void* in, int count, intptr_t data) {
    const Settings* s = (const Settings*)data;
    Edge* edges = (Edge*)out;
    int n = 0, i;
    int32_t last = -1;
    int64_t lastTime = 0;
    (void)in;
    for (i = 0; i < count; ++i) {
        int64_t t;
        int32_t level;
        if ((i & 4095) == 4095 && PROTO_CheckAbort(c)) return -2;
        PROTO_GetSample(c, i, &t, &level);
        if (last >= 0 && level != last) {
            if (n >= capacity) return -1;
            edges[n].time = t;
            edges[n].width = n ? t - lastTime : 0;
            edges[n].level = level;
            edges[n].glitch = n && t - lastTime < s->minimum[0];
            ++n;
            lastTime = t;
        }
        last = level;
    }
    return n;
}

static void Print(ProtoContext* c, const void* item, intptr_t data) {
    const Edge* e = (const Edge*)item;
    (void)data;
    PROTO_OutputControl(c, e->glitch ? PROTO_OUT_ERROR : PROTO_OUT_PLAIN);
    PROTO_Printf(c, "%s after %lld", e->glitch ? "glitch" : e->level ? "rise" : "fall", (long long)e->width);
}

static void Export(ProtoContext* c, const void* item, intptr_t data) {
    const Edge* e = (const Edge*)item;
    (void)data;
    PROTO_Printf(c, "%lld,%d", (long long)e->time, (int)e->level);
    PROTO_OutputControl(c, PROTO_OUT_NEWLINE);
}

static const char* Classify(ProtoContext* c, const void* item, intptr_t data) {
    const Edge* e = (const Edge*)item;
    (void)c;
    (void)data;
    return e->glitch ? "glitch" : e->level ? "rise" : "fall";
}

static int Match(ProtoContext* c, const void* item, intptr_t data) {
    (void)c;
    return ((const Edge*)item)->level == (((const Settings*)data)->find == 0);
}

#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
int PROTO_Interface(ProtoContext* c, int mode) {
    Settings* s;
    c->interfaceWord = 1;
    PROTO_ReadArg(c, 0, "<line>", PROTO_ARG_LINE);
    s = (Settings*)PROTO_Alloc(c, sizeof *s);
    if (!s) return 0;
    s->minimum[0] = 0;
    s->minimum[1] = 0;
    s->minimum[2] = 0x7FFFFFFF;
    PROTO_ReadArg(c, s->minimum, "<width>", PROTO_ARG_NUMBER | PROTO_ARG_OPTIONAL | PROTO_ARG_RANGE);
    if (mode == PROTO_MODE_FIND) PROTO_ReadArg(c, &s->find, "RISE,FALL", PROTO_ARG_CHOICE);
    PROTO_AddDecoder(c, Decode, (intptr_t)s, sizeof(Edge), 1);
    PROTO_AddPrinter(c, Print, (intptr_t)s, 1);
    PROTO_SetStatistic(c, Classify, (intptr_t)s, 1);
    PROTO_SetFindMatch(c, Match, (intptr_t)s, 1);
    PROTO_SetExporter(c, Export, (intptr_t)s, 1);
    return 1;
}

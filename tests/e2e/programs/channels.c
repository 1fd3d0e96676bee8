/* The terminal and FDX test program. The debugger sets MODE before it starts the program:
   1  terminal writer: a VT100 stream through a buffered terminal, then host-service requests
      whose replies it keeps at REPLIES;
   2  FDX streamer: MESSAGES messages of the generator below into the OutChannel;
   3  FDX echo: every message of the InChannel back into the OutChannel, until ECHO_TOTAL bytes;
   4  FDX load: COUNT messages of 4,096 bytes into an OutChannel of OUT_SIZE data bytes;
   5  terminal load: COUNT times a VT100 screen of text and cursor sequences.
   The layout fits the 16-bit address space of the H8/300. */

#define MODE (*(volatile unsigned char *)0xE000)
#define DONE (*(volatile unsigned short *)0xE002)
#define OUT_SIZE (*(volatile unsigned short *)0xE004)
#define COUNT (*(volatile unsigned short *)0xE006)
#define REPLIES ((volatile unsigned char *)0xE100)

#define FDX_OUT ((volatile unsigned char *)0x8000)
#define FDX_OUT_SIZE (OUT_SIZE ? OUT_SIZE : 0x2000)   /* data area: the buffer less its 16-byte header */
#define FDX_IN ((volatile unsigned char *)0xA100)
#define FDX_IN_SIZE 0x400   /* data area: the buffer less its 16-byte header */
#define TERM_OUT ((volatile unsigned char *)0xA600)
#define TERM_IN ((volatile unsigned char *)0xA800)

#define MESSAGES 40
#define ECHO_TOTAL 643

/* ---- FDX ---------------------------------------------------------------------------------- */

static unsigned short write_pos;

static unsigned short word_at(volatile unsigned char *buffer, int offset)
{
    return (unsigned short)((buffer[offset] << 8) | buffer[offset + 1]);
}

/* The generator the host test runs too (no multiplication: the H8/300 build has no libgcc). */
static unsigned short length_of(unsigned short k)
{
    static const unsigned short lengths[8] = {1, 250, 251, 4096, 17, 1000, 3000, 77};
    return lengths[k % 8];
}
static unsigned char byte_of(unsigned short k, unsigned short j)
{
    return (unsigned char)((k << 3) - k + (j << 3) + (j << 2) + j);
}

/* Room for header, data and the following end code at p, below the host's read position. */
static int fits(unsigned short p, unsigned short need, unsigned short host)
{
    if (p >= host)
        return p + need < FDX_OUT_SIZE;
    return p + need < host;
}

static void fdx_put(const unsigned char *data, unsigned short k, unsigned short n)
{
    volatile unsigned char *area = FDX_OUT + 16;
    unsigned short header = n > 250 ? 3 : 1, need = header + n, p, j;
    for (;;) {
        unsigned short host = word_at(FDX_OUT, 4);
        if (fits(write_pos, need, host))
            break;
        /* Wrap: the message goes to the start once the host read past it. */
        if (write_pos >= host && need < host) {
            p = 0;
            area[need] = 0;
            for (j = 0; j < n; j++)
                area[header + j] = data ? data[j] : byte_of(k, j);
            if (header == 3) {
                area[1] = (unsigned char)n;
                area[2] = (unsigned char)(n >> 8);
                area[0] = 0xFE;
            } else {
                area[0] = (unsigned char)n;
            }
            area[write_pos] = 0xFF;
            write_pos = need;
            return;
        }
    }
    p = write_pos;
    area[p + need] = 0;
    for (j = 0; j < n; j++)
        area[p + header + j] = data ? data[j] : byte_of(k, j);
    if (header == 3) {
        area[p + 1] = (unsigned char)n;
        area[p + 2] = (unsigned char)(n >> 8);
        area[p] = 0xFE;
    } else {
        area[p] = (unsigned char)n;
    }
    write_pos = p + need;
}

static void stream(void)
{
    unsigned short k;
    for (k = 0; k < MESSAGES; k++)
        fdx_put(0, k, length_of(k));
}

static void load(void)
{
    unsigned short k, n = COUNT;
    for (k = 0; k < n; k++)
        fdx_put(0, k, 4096);
}

/* The InChannel's reader: messages downwards from the read position, which it reports at 6. */
static unsigned short fdx_get(unsigned char *out)
{
    static unsigned short r;
    volatile unsigned char *area = FDX_IN + 16;
    unsigned short n, j, from;
    for (;;) {
        unsigned char code = area[r];
        if (code == 0)
            continue;
        if (code == 0xFF) {
            r = FDX_IN_SIZE - 1;
            continue;
        }
        if (code == 0xFE) {
            n = (unsigned short)(area[r - 2] | (area[r - 1] << 8));
            from = r - n - 2;
            r = from - 1;
        } else {
            n = code;
            from = r - n;
            r = from - 1;
        }
        for (j = 0; j < n; j++)
            out[j] = area[from + j];
        FDX_IN[6] = (unsigned char)(r >> 8);
        FDX_IN[7] = (unsigned char)r;
        return n;
    }
}

static void echo(void)
{
    static unsigned char message[300];
    unsigned short total = 0;
    while (total < ECHO_TOTAL) {
        unsigned short n = fdx_get(message);
        fdx_put(message, 0, n);
        total += n;
    }
}

/* ---- Terminal ------------------------------------------------------------------------------ */

static void term_write(const unsigned char *data, unsigned short n)
{
    unsigned short i;
    while (TERM_OUT[0])
        ;
    for (i = 0; i < n; i++)
        TERM_OUT[4 + i] = data[i];
    TERM_OUT[0] = (unsigned char)n;
}

static void term_text(const char *text)
{
    unsigned short n = 0;
    while (text[n])
        n++;
    term_write((const unsigned char *)text, n);
}

/* One request frame; its reply frame is stored at REPLIES + 64 * slot. */
static void service(const unsigned char *payload, unsigned char n, int slot)
{
    unsigned char frame[80], sum = n, i, got = 0, want = 255;
    volatile unsigned char *keep = REPLIES + (slot << 6);
    frame[0] = 2;
    frame[1] = n;
    for (i = 0; i < n; i++) {
        frame[2 + i] = payload[i];
        sum += payload[i];
    }
    frame[2 + n] = sum;
    frame[3 + n] = 3;
    term_write(frame, n + 4);
    while (got < want) {
        unsigned char count;
        while (!(count = TERM_IN[0]))
            ;
        for (i = 0; i < count && got < 64; i++, got++) {
            keep[got] = TERM_IN[4 + i];
            if (got == 1)
                want = TERM_IN[4 + i] + 4;
        }
        TERM_IN[0] = 0;
    }
}

static void terminal(void)
{
    static const unsigned char open_req[] = {1, 4, 0, 'g', 'a', 't', 'e', '.', 't', 'x', 't'};
    static const unsigned char write_req[] = {4, 10, 'f', 'r', 'o', 'm', ' ', 'H', '8'};
    static const unsigned char seek_req[] = {5, 10, 2, 0, 0, 0};
    static const unsigned char tell_req[] = {6, 10};
    static const unsigned char length_req[] = {7, 10};
    static const unsigned char close_req[] = {2, 10};
    static const unsigned char rename_req[] = {18, 8, 'g', 'a', 't', 'e', '.', 't', 'x', 't', 'k', 'e', 'p', 't', '.', 't', 'x', 't'};
    static const unsigned char remove_req[] = {17, '*'};
    static const unsigned char show_req[] = {4, 1, 'v', 'i', 'a', 2, '1'};
    term_text("zq7 terminal\r\n");
    term_text("\x1b[3;10Hmiddle\x1b[2Aup\x1b[4;1H\x1b[1mbold\x1b[0m\tTAB\r\n");
    term_text("erase me\x1b[5D\x1b[K!\r\n");
    service(open_req, sizeof open_req, 0);
    service(write_req, sizeof write_req, 1);
    service(seek_req, sizeof seek_req, 2);
    service(tell_req, sizeof tell_req, 3);
    service(length_req, sizeof length_req, 4);
    service(close_req, sizeof close_req, 5);
    service(rename_req, sizeof rename_req, 6);
    service(remove_req, sizeof remove_req, 7);
    service(show_req, sizeof show_req, 8);
    term_text("\r\nbye\r");
}

static void screens(void)
{
    static const char *const lines[] = {
        "\x1b[H\x1b[2Jzq7 terminal load: a screen of text with cursor sequences\r\n",
        "\x1b[3;1Hline three of the screen, then a jump\x1b[10;20Hto line ten\r\n",
        "\x1b[5Aup five\x1b[2Bdown two\x1b[8Cright\x1b[3Dleft\x1b[K erased tail\r\n",
        "\x1b[1mbold\x1b[0m plain\t\ttabs\x1b[24;1Hthe last line\x1b[1;70Hcorner\r\n",
    };
    unsigned short k, i, n = COUNT;
    for (k = 0; k < n; k++)
        for (i = 0; i < 4; i++)
            term_text(lines[i]);
}

int main(void)
{
    if (MODE == 1)
        terminal();
    else if (MODE == 2)
        stream();
    else if (MODE == 3)
        echo();
    else if (MODE == 4)
        load();
    else if (MODE == 5)
        screens();
    DONE = 0x600D;
    return 0;
}

/* A program that logs into its own RAM for the debugger's Logger: logctl starts with the 32-byte
   control block (buffer, size, records written, the count at the trigger, control, status), the
   16-byte records follow it. Each record holds a data-write cycle of a word: the address and the
   value the loop stored, and a time-stamp counter that advances by 100 ticks per record. The
   pass at value 40 is the trigger; 10 records after it the routine stops. */

struct logrec {
    unsigned char cycle;
    unsigned char status;
    unsigned short stamp_high;
    unsigned long stamp_low;
    unsigned long address;
    unsigned long data;
};

struct logarea {
    unsigned long buffer, size, count, trigger, control, status, reserved[2];
    struct logrec records[300];
};

struct logarea logctl;
volatile int sample;
static unsigned long ticks;
static unsigned long position;
static unsigned long after_trigger;

static void log_word(void *address, unsigned long value)
{
    struct logrec *r;
    if (!(logctl.control & 1) || (logctl.status & 0x200))
        return;
    if ((logctl.control & 0x100) && logctl.count >= logctl.size) {
        logctl.status |= 0x200;
        return;
    }
    if (logctl.count == 0)
        position = 0;
    r = (struct logrec *)(__SIZE_TYPE__)logctl.buffer + position;
    ticks += 100;
    r->cycle = 0x32;
    r->status = 0;
    r->stamp_high = 0;
    r->stamp_low = ticks;
    r->address = (unsigned long)(__SIZE_TYPE__)address;
    r->data = value;
    logctl.count++;
    if (++position == logctl.size) {
        position = 0;
        logctl.status |= 1;
    }
    if (logctl.status & 0x100) {
        if (++after_trigger == 10)
            logctl.status |= 0x200;
    }
}

static void log_trigger(void)
{
    if (!(logctl.control & 1) || (logctl.status & 0x100))
        return;
    logctl.trigger = logctl.count;
    logctl.status |= 0x100;
}

int main(void)
{
    int i;
    for (i = 0; i < 100; i++) {
        sample = i;
        log_word((void *)&sample, i);
        if (i == 40)
            log_trigger();
    }
    return 0;
}

/* A small cooperative kernel to debug with task awareness: NTASKS tasks with control blocks
   (name, saved stack pointer, stack bounds, state, id), a ready ring through `next`, a list of all
   tasks from `first_task` through `all_next`, the current block in `current_tcb` and its id in
   `current_id`. Each task's stack is filled with 0xAA; task n recurses n + 1 levels deep, yields
   at the bottom and starts over, so that its stack use is known. yield (kernel_yield.S) saves
   ER0-ER6 on the task's stack. */

#ifndef NTASKS
#define NTASKS 4
#endif
#define STACK_SIZE 256

struct tcb {
    char name[8];
    unsigned long sp;
    unsigned long stack_low;
    unsigned long stack_high;
    unsigned short state;   /* 0 ready, 1 running */
    unsigned short id;
    struct tcb *next;
    struct tcb *all_next;
};

struct tcb tcb0, tcb1, tcb2, tcb3;
#if NTASKS > 4
struct tcb more_tcbs[NTASKS - 4];
#endif
struct tcb boot;
struct tcb *current_tcb;
struct tcb *first_task;
unsigned short current_id;
unsigned long switches;
unsigned char stacks[NTASKS][STACK_SIZE];

void yield(void);

static struct tcb *task_block(int n)
{
    static struct tcb *const first[4] = {&tcb0, &tcb1, &tcb2, &tcb3};
#if NTASKS > 4
    if (n >= 4)
        return &more_tcbs[n - 4];
#endif
    return first[n];
}

static void descend(int levels)
{
    volatile unsigned char pad[8];
    pad[0] = (unsigned char)levels;
    if (levels > 0)
        descend(levels - 1);
    else
        yield();
    pad[1] = pad[0];
}

static void task_main(void)
{
    for (;;)
        descend(current_tcb->id + 1);
}

int main(void)
{
    int n, i;
    for (n = 0; n < NTASKS; ++n) {
        struct tcb *t = task_block(n);
        unsigned long *frame;
        for (i = 0; i < STACK_SIZE; ++i)
            stacks[n][i] = 0xAA;
        t->name[0] = 't';
        if (n < 10) {
            t->name[1] = (char)('0' + n);
        } else {
            t->name[1] = (char)('0' + n / 10);
            t->name[2] = (char)('0' + n % 10);
        }
        t->stack_low = (unsigned long)&stacks[n][0];
        t->stack_high = (unsigned long)&stacks[n][STACK_SIZE];
        /* The first switch to the task "returns" into task_main: seven saved registers, then the
           return address. */
        frame = (unsigned long *)t->stack_high - 8;
        for (i = 0; i < 7; ++i)
            frame[i] = 0;
        frame[7] = (unsigned long)task_main;
        t->sp = (unsigned long)frame;
        t->id = (unsigned short)n;
        t->state = 0;
        t->next = task_block((n + 1) % NTASKS);
        t->all_next = n + 1 < NTASKS ? task_block(n + 1) : 0;
    }
    first_task = &tcb0;
    boot.next = &tcb0;
    current_tcb = &boot;
    yield();
    return 0;
}

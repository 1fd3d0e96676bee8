// kernel.zq7: the task configuration of the test kernel (tests/osaware/kernel), written with the
// test encoder. Control blocks: name (8 bytes), saved SP at 8, stack low at 12 and high at 16,
// state (16 bits) at 20, id (16 bits) at 22, ready ring at 24, list of all tasks at 28; the list
// starts at `first_task`, and the current block is `current_tcb` (TASK.CONFIG's first argument).
#pragma once
#include "task_encoder.h"

namespace kernelcfg {

using taskenc::Program;

constexpr std::uint16_t kTcbCopy = 64;   // where programs keep a copy of a control block

// Name program 1: the name field of the block the id points at.
inline Program NameProgram() {
    Program p;
    p.Load(0, 0).ReadMem(8, 8).PrintFrameText(8, 8).Return();
    return p;
}

// Stack program: word 0 the task (0: none yet), 1 saved SP, 2 high, 3 low, 4 the next task.
inline Program StackProgram() {
    Program p;
    p.Load(0, 0);
    const std::size_t branch = p.Here();
    p.Branch(CMD_BNE, 0);
    p.Symbol(1, "first_task").ReadMem(4, 16).Load(4, 16).Save(0, 16).Return();
    p.Patch(branch, p.Here());
    p.ReadMem(32, kTcbCopy);
    for (auto [field, word] : {std::pair{8, 4}, {16, 8}, {12, 12}, {28, 16}})
        p.Load(4, static_cast<std::uint16_t>(kTcbCopy + field)).Save(0, static_cast<std::uint16_t>(word));
    p.Return();
    return p;
}

// The window program of TASK.TASKS: one line per task of the list, an item each whose double click
// dumps the block.
inline Program TasksWindow() {
    Program p;
    p.Symbol(1, "first_task").ReadMem(4, 0).Load(4, 0);
    const std::size_t loop = p.Here();
    const std::size_t done = p.Here();
    p.Branch(CMD_BEQ, 0, 0);
    p.Save(0, 4).ListItem("Data.dump").Print(2).Print(15, 8).ReadMem(32, kTcbCopy);
    p.Load(6, kTcbCopy + 20).Print(1, 24).Load(4, kTcbCopy + 8).Print(2).NewLine();
    p.Load(4, kTcbCopy + 28);
    const std::size_t back = p.Here();
    p.Branch(CMD_BRANCH, 0);
    p.Patch(back, loop);
    p.Patch(done, p.Here());
    p.Return();
    return p;
}

// A configuration command without arguments that returns at its descriptor.
inline Program Command(const Program& descriptor) {
    Program p;
    p.EndArgs().Return();
    p.bytes.insert(p.bytes.end(), descriptor.bytes.begin(), descriptor.bytes.end());
    return p;
}

inline std::vector<std::uint8_t> File() {
    taskenc::File f;
    f.Slot(TASK_REC_NAME1, NameProgram());
    f.Slot(TASK_REC_STACK, StackProgram());
    // Switch parameters: the current-task word (the first argument), 4 bytes; no switch addresses.
    Program switches;
    switches.LoadI(4).Save(0, 0).LoadArg(0).Save(0, 4).Return().Return();
    f.Slot(TASK_REC_SLOT0 + 1, switches);
    f.Command("TASKS", Command(taskenc::Descriptor(4, {"magic    name     state   sp"}, TasksWindow())), "", " TASKS   ");
    // TASKCNT: the number of tasks on the message line.
    Program count;
    count.Symbol(1, "first_task").ReadMem(4, 0).Load(4, 0).Save(0, 8).LoadI(0).Save(0, 12);
    const std::size_t loop = count.Here();
    count.Load(0, 8);
    const std::size_t done = count.Here();
    count.Branch(CMD_BEQ, 0, 0);
    count.ReadMem(32, kTcbCopy).Load(4, kTcbCopy + 28).Save(0, 8).Load(0, 12).Alu(1, 0, 1).Save(0, 12);
    const std::size_t back = count.Here();
    count.Branch(CMD_BRANCH, 0);
    count.Patch(back, loop);
    count.Patch(done, count.Here());
    count.PrintText("tasks: ").Load(0, 12).Print(1, 9).Return();
    f.Command("TASKCNT", Command(taskenc::Descriptor(5, {}, count)));
    // TASK.CURRENT(): the id of the running task.
    Program current;
    current.LoadArg(0).ReadMem(4, 0).Load(4, 0).Save(0, 0).Return();
    f.Function("TASK.CURRENT", 1, 0, 0, current);
    return f.Bytes();
}

}  // namespace kernelcfg

// The general command table: the devices, then every layer's general commands.
#include "app/app.h"

#include "commands/register.h"
#include "core/cmd.h"
#include "core/general.h"
#include "core/history.h"
#include "core/log.h"
#include "core/module.h"
#include "core/store.h"
#include "expr/radix_cmd.h"
#include "link/drivers/iftest.h"
#include "load/flash/flash.h"
#include "script/vlq.h"
#include "win/area.h"
#include "win/dialog.h"
#include "win/edit_buffer.h"
#include "win/menu.h"
#include "win/setup.h"
#include "win/bitmap_edit.h"
#include "win/profile.h"
#include "win/help_window.h"
#include "win/general_windows.h"
#include "win/slog.h"
#include "win/viewers.h"
#include "win/wincmd.h"

const CommandEntry* APP_GeneralCommandTable() {
    static const CommandEntry table[] = {
        {CMD_INCLUDE, nullptr, nullptr, " devices ", CBF_TableValue(HOST_DevicesTable()), nullptr, nullptr},
        {CMD_GROUP, "HELP", nullptr, "  HELP   ", CBF_TableValue(HELP_GroupTable()), HELP_Group, ":help"},
        {CMD_INCLUDE, nullptr, nullptr, "   os    ", CBF_TableValue(COM_OsCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " windows ", CBF_TableValue(WIN_WindowCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, " viewers ", CBF_TableValue(WIN_ViewerCommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "commands ", CBF_TableValue(COM_CommandsTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "velquist ", CBF_TableValue(VLQ_CommandTable()), nullptr, nullptr},
        {CMD_INCLUDE, nullptr, nullptr, "  flash  ", CBF_TableValue(FLASH_CommandTable()), nullptr, nullptr},
        {CMD_GROUP, "HIST", "HISTORY", " HISTory ", CBF_TableValue(COM_HistoryGroupTable()), COM_HistoryGroup, ":hist"},
        {CMD_GROUP, "LOG", nullptr, "   LOG   ", CBF_TableValue(COM_LogGroupTable()), COM_LogGroup, ":log"},
        {CMD_GROUP, "SLOG", nullptr, "  SLOG   ", CBF_TableValue(COM_SlogGroupTable()), COM_SlogGroup, ":slog"},
        {CMD_GROUP, "AREA", nullptr, "  AREA   ", CBF_TableValue(COM_AreaGroupTable()), COM_AreaGroup, ":area"},
        {CMD_GROUP, "DIALOG", nullptr, " DIALOG  ", CBF_TableValue(DIALOG_GroupTable()), DIALOG_Group, ":dialog"},
        {CMD_GROUP, "SETUP", nullptr, "  SETUP  ", CBF_TableValue(SETUP_GroupTable()), SETUP_Group, ":setup"},
        {CMD_COMMAND, "BITMAPEDIT", nullptr, "BITMAPED ", 0, BMP_Command, ":edit"},
        {CMD_COMMAND, "PRO", "PROFILE", " PROfile ", 0, PRO_Command, ":pro"},
        {CMD_GROUP, "MENU", nullptr, "  MENU   ", CBF_TableValue(MENU_GroupTable()), MENU_Group, ":menu"},
        {CMD_GROUP, "EDIT", nullptr, "  EDIT   ", CBF_TableValue(EDIT_GroupTable()), EDIT_Group, ":edit"},
        {CMD_COMMAND, "STO", "STORE", "  STOre  ", 0, COM_StoreCommand, ":sto"},
        {CMD_COMMAND, "ASTO", "AUTOSTORE", "AutoSTOre", 1, COM_StoreCommand, ":asto"},
        {CMD_COMMAND, "CSTO", "CLIPSTORE", "ClipSTOre", 2, COM_StoreCommand, ":csto"},
        {CMD_COMMAND, "ZERO", nullptr, "  ZERO   ", 0, COM_ZeroCommand, ":zero"},
        {CMD_COMMAND, "CLOCK", nullptr, "  CLOCK  ", 0, COM_ClockCommand, ":clock"},
        {CMD_COMMAND, "RADIX", nullptr, "  RADIX  ", 0, PAR_RadixCommand, ":radix"},
        {CMD_INCLUDE, nullptr, nullptr, "  link   ", CBF_TableValue(LINK_GeneralCommandTable()), nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
    };
    return table;
}

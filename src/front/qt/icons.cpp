// The icon forms and the built-in icon table.
#include "front/qt/icons.h"

#include <QPixmap>
#include <cstring>

#include "core/str.h"
#include "front/qt/settings.h"
#include "win/icon_text.h"

namespace qtfe {
namespace {

// One entry of the built-in table. Both pointers refer to string literals, so they stay valid for
// the whole run and nobody frees them. An entry is addressed by its index in the table, which
// GUI_FindBuiltinIcon gets from the name.
struct BuiltinIcon {
    // Has to be in upper case, because the lookup converts only the requested name and then
    // compares for equality. An entry with a lower-case letter could not be found by name. It must
    // also fit within kNameLimit, as the requested name is cut there.
    const char* name;
    // Sixteen rows separated by commas, each describing sixteen cells. A count applies to the
    // letter behind it: "4w8R4w" is 4 + 8 + 4 = 16 cells, and "wXW8sWWWXw" is 1 + 1 + 1 + 8 + 3 +
    // 1 + 1 = 16. When editing a row, check that the sum stays at 16. A "]" must not occur, since
    // reading stops there.
    const char* picture;
};

// The pictures are rows of colour letters with repeat counts (see GUI_DrawPicture).
const BuiltinIcon kBuiltinIcons[] = {
    {"DUMP", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"LIST", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VIEW", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"REG", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CONFIG", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PERF", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"DDRAW", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ACHART", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ATIMING", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZQ7", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"EDIT", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PROGRAM", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COMPOUND", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"TERM", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"TEXT", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ALIST", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VAR", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"KEYS", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CHIP", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ADRAW", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"OBJECTS", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"SYMBOLS", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"MAP", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"BREAK", "16w,16w,16w,6w4R6w,4w8R4w,3w10R3w,3w10R3w,3w10R3w,3w10R3w,4w8R4w,6w4R6w,16w,16w,16w,16w,16w"},
    {"FLAG", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"HELPW", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"AVIEW", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARFRAME", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"MMU", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ACONFIG", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FPUREG", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"MMUREG", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CACHE", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARLOCAL", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARREF", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"LOAD", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VELQUIST", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"TRIGGER", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FLASH", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COVERAGE", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"AREA", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARWATCH", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ECONFIG", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"TIME", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COLORS", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FIND", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PCONFIG", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PPERF", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CACHEREG", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"EXIT", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"IDUMP", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ILIST", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"IVIEW", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARCONFIG", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VDRAW", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"TRONCHIP", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ALISTCTS", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ATRIGGER", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"JUMPTO", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARTAB", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARCHAIN", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"MAPNEW", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"BREAKNEW", "16w,16w,16w,6w4R6w,4w8R4w,3w10R3w,3w10R3w,3w10R3w,3w10R3w,4w8R4w,6w4R6w,16w,16w,16w,16w,16w"},
    {"VIEWCHAIN", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VIEWTAB", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PROFILE", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"APROFILE", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"WCONFIG", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"IMAGE", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FLASHNEW", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COVERAGENEW", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"SAVE", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"NAME", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"NAMENEW", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PRINTER", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VPUREG", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FDX", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"STOP", "16w,16w,5w6X5w,4wX6RX4w,3wX8RX3w,2wX10RX2w,2wX2R6W2RX2w,2wX10RX2w,2wX10RX2w,2wX10RX2w,3wX8RX3w,4wX6RX4w,5w6X5w,16w,16w,16w"},
    {"STOPDIS", "16w,16w,5w6X5w,4wX6sX4w,3wX8sX3w,2wX10sX2w,2wX2s6W2sX2w,2wX10sX2w,2wX10sX2w,2wX10sX2w,3wX8sX3w,4wX6sX4w,5w6X5w,16w,16w,16w"},
    {"STEP", "16w,16w,6w4B6w,6w4B6w,6w4B6w,6w4B6w,3w10B3w,4w8B4w,5w6B5w,6w4B6w,7w2B7w,16w,14X,16w,16w,16w"},
    {"STEPBACK", "16w,16w,6w4B6w,6w4B6w,6w4B6w,6w4B6w,3w10B3w,4w8B4w,5w6B5w,6w4B6w,7w2B7w,16w,14X,16w,16w,16w"},
    {"STEPOVER", "16w,16w,6w4B6w,6w4B6w,6w4B6w,6w4B6w,3w10B3w,4w8B4w,5w6B5w,6w4B6w,7w2B7w,16w,14X,16w,16w,16w"},
    {"GONEXT", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"GOTILL", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"GORETURN", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"GOUP", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"GO", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"BRK", "16w,16w,16w,6w4R6w,4w8R4w,3w10R3w,3w10R3w,3w10R3w,3w10R3w,4w8R4w,6w4R6w,16w,16w,16w,16w,16w"},
    {"STEPC", "16w,16w,6w4b6w,6w4b6w,6w4b6w,6w4b6w,3w10b3w,4w8b4w,5w6b5w,6w4b6w,7w2b7w,16w,14X,16w,16w,16w"},
    {"STEPBACKC", "16w,16w,6w4b6w,6w4b6w,6w4b6w,6w4b6w,3w10b3w,4w8b4w,5w6b5w,6w4b6w,7w2b7w,16w,14X,16w,16w,16w"},
    {"STEPOVERC", "16w,16w,6w4b6w,6w4b6w,6w4b6w,6w4b6w,3w10b3w,4w8b4w,5w6b5w,6w4b6w,7w2b7w,16w,14X,16w,16w,16w"},
    {"GONEXTC", "16w,16w,4wX0gX10w,4wX1gX9w,4wX2gX8w,4wX3gX7w,4wX4gX6w,4wX5gX5w,4wX4gX6w,4wX3gX7w,4wX2gX8w,4wX1gX9w,4wX0gX10w,16w,16w,16w"},
    {"GOTILLC", "16w,16w,4wX0gX10w,4wX1gX9w,4wX2gX8w,4wX3gX7w,4wX4gX6w,4wX5gX5w,4wX4gX6w,4wX3gX7w,4wX2gX8w,4wX1gX9w,4wX0gX10w,16w,16w,16w"},
    {"GORETURNC", "16w,16w,4wX0gX10w,4wX1gX9w,4wX2gX8w,4wX3gX7w,4wX4gX6w,4wX5gX5w,4wX4gX6w,4wX3gX7w,4wX2gX8w,4wX1gX9w,4wX0gX10w,16w,16w,16w"},
    {"GOUPC", "16w,16w,4wX0gX10w,4wX1gX9w,4wX2gX8w,4wX3gX7w,4wX4gX6w,4wX5gX5w,4wX4gX6w,4wX3gX7w,4wX2gX8w,4wX1gX9w,4wX0gX10w,16w,16w,16w"},
    {"GOC", "16w,16w,4wX0gX10w,4wX1gX9w,4wX2gX8w,4wX3gX7w,4wX4gX6w,4wX5gX5w,4wX4gX6w,4wX3gX7w,4wX2gX8w,4wX1gX9w,4wX0gX10w,16w,16w,16w"},
    {"BRKC", "16w,16w,16w,6w4R6w,4w8R4w,3w10R3w,3w10R3w,3w10R3w,3w10R3w,4w8R4w,6w4R6w,16w,16w,16w,16w,16w"},
    {"MODE", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"HELP", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"HELPC", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHT", "wwwwwwwwwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFT", "wwwwwwwwwwwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwwwwwwwww"},
    {"UP", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"DOWN", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"RIGHT3D", "wwwwwwwwwwwwwwww,wwwwwwswwwwwwwww,wwwwwwsswwwwwwww,wwwwwwssswwwwwww,wwwwwwsssswwwwww,wwwwwwssssswwwww,wwwwwwsssssswwww,wwwwwwssssssswww,wwwwwwssssssswww,wwwwwwsssssswwww,wwwwwwssssswwwww,wwwwwwsssswwwwww,wwwwwwssswwwwwww,wwwwwwsswwwwwwww,wwwwwwswwwwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFT3D", "wwwwwwwwwwwwwwww,wwwwwwwwwswwwwww,wwwwwwwwsswwwwww,wwwwwwwssswwwwww,wwwwwwsssswwwwww,wwwwwssssswwwwww,wwwwsssssswwwwww,wwwssssssswwwwww,wwwssssssswwwwww,wwwwsssssswwwwww,wwwwwssssswwwwww,wwwwwwsssswwwwww,wwwwwwwssswwwwww,wwwwwwwwsswwwwww,wwwwwwwwwswwwwww,wwwwwwwwwwwwwwww"},
    {"UP3D", "16w,16w,16w,7w2s7w,6w4s6w,5w6s5w,4w8s4w,3w10s3w,2w12s2w,1w14s1w,16w,16w,16w,16w,16w,16w"},
    {"DOWN3D", "16w,16w,16w,16w,16w,16w,1w14s1w,2w12s2w,3w10s3w,4w8s4w,5w6s5w,6w4s6w,7w2s7w,16w,16w,16w"},
    {"FULLUP3D", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FULLDOWN3D", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTS", "wwwwwwwwwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFTS", "wwwwwwwwwwwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwwwwwwwww"},
    {"UPS", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"DOWNS", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"UPPAGE", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGE1", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGE2", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGEA1", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGEA2", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGEB1", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"UPPAGEB2", "16w,16w,16w,7w2X7w,6w4X6w,5w6X5w,4w8X4w,3w10X3w,2w12X2w,1w14X1w,16w,16w,16w,16w,16w,16w"},
    {"DOWNPAGE", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGE1", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGE2", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGEA1", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGEA2", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGEB1", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"DOWNPAGEB2", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"UPDOWNDRAG", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAGA1", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAGB1", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAG1", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAG2", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAG3", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UPDOWNDRAG4", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTPAGE", "wwwwwwwwwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwwwwwwwwwww"},
    {"RIGHTPAGE1", "wwwwwwwwwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwwwwwwwwwww"},
    {"RIGHTPAGE2", "wwwwwwwwwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXXwww,wwwwwwXXXXXXwwww,wwwwwwXXXXXwwwww,wwwwwwXXXXwwwwww,wwwwwwXXXwwwwwww,wwwwwwXXwwwwwwww,wwwwwwXwwwwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFTPAGE", "wwwwwwwwwwwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFTPAGE1", "wwwwwwwwwwwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwwwwwwwww"},
    {"LEFTPAGE2", "wwwwwwwwwwwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwXXXXXXXwwwwww,wwwwXXXXXXwwwwww,wwwwwXXXXXwwwwww,wwwwwwXXXXwwwwww,wwwwwwwXXXwwwwww,wwwwwwwwXXwwwwww,wwwwwwwwwXwwwwww,wwwwwwwwwwwwwwww"},
    {"RIGHTLEFTDRAG", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTLEFTDRAG1", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTLEFTDRAG2", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTLEFTDRAG3", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RIGHTLEFTDRAG4", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COMBOBOX", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMIN", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMOUT", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMFULL", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMINX", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMOUTX", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ZOOMFULLX", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"BACKTREE", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"DOWNTREE", "16w,16w,16w,16w,16w,16w,1w14X1w,2w12X2w,3w10X3w,4w8X4w,5w6X5w,6w4X6w,7w2X7w,16w,16w,16w"},
    {"CORRELATE", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"SETREF", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"SETZERO", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"RISINGEDGE", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FALLINGEDGE", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"BOTHEDGE", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"STATICHIGH", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"STATICLOW", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PULSELOW", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PULSEHIGH", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PULSERECT", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"REMOVE", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"REMOVEALL", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"INIT", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"OFF", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ON", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"HERE", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CTS", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CAMERA", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PASTE", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COPY", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"CUT", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"UNDO", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"REDO", "16w,w14Xw,wX12MXw,wX12MXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"WINCASCADE", "16w,w14Xw,wX12yXw,wX12yXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"WINTILEHOR", "16w,w14Xw,wX12BXw,wX12BXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"WINTILEVERT", "16w,w14Xw,wX12GXw,wX12GXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"WINARRANGE", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COLORBLACK", "16w,w14Xw,wX12rXw,wX12rXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COLORRED", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"COLORYELLOW", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARWATCHEX", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARVIEWEX", "16w,w14Xw,wX12cXw,wX12cXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARSETEX", "16w,w14Xw,wX12CXw,wX12CXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"VARMODIFYEX", "16w,w14Xw,wX12YXw,wX12YXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"PSTEP", "16w,16w,6w4B6w,6w4B6w,6w4B6w,6w4B6w,3w10B3w,4w8B4w,5w6B5w,6w4B6w,7w2B7w,16w,14X,16w,16w,16w"},
    {"PGO", "16w,16w,4wX0GX10w,4wX1GX9w,4wX2GX8w,4wX3GX7w,4wX4GX6w,4wX5GX5w,4wX4GX6w,4wX3GX7w,4wX2GX8w,4wX1GX9w,4wX0GX10w,16w,16w,16w"},
    {"PSTOP", "16w,16w,5w6X5w,4wX6RX4w,3wX8RX3w,2wX10RX2w,2wX2R6W2RX2w,2wX10RX2w,2wX10RX2w,2wX10RX2w,3wX8RX3w,4wX6RX4w,5w6X5w,16w,16w,16w"},
    {"PEND", "16w,16w,5w6X5w,4wX6RX4w,3wX8RX3w,2wX10RX2w,2wX2R6W2RX2w,2wX10RX2w,2wX10RX2w,2wX10RX2w,3wX8RX3w,4wX6RX4w,5w6X5w,16w,16w,16w"},
    {"LISTORDUMP", "16w,w14Xw,wX12RXw,wX12RXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"BREAKNEWADV", "16w,16w,16w,6w4R6w,4w8R4w,3w10R3w,3w10R3w,3w10R3w,3w10R3w,4w8R4w,6w4R6w,16w,16w,16w,16w,16w"},
    {"ADVDOWN", "16w,w14Xw,wX12bXw,wX12bXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"ADVUP", "16w,w14Xw,wX12gXw,wX12gXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
    {"FDXMETER", "16w,w14Xw,wX12mXw,wX12mXw,wX12WXw,wXW8sWWWXw,wX12WXw,wXW6sWWWWWXw,wX12WXw,wXW9sWWXw,wX12WXw,wXW5sWWWWWWXw,wX12WXw,w14Xw,16w,16w"},
};
// Computed from the table, so a new entry needs no other change. Valid indexes run from 0 to one
// less than this. An entry inserted in the middle shifts the index of those behind it; code that
// needs a fixed icon should look it up by name, as GUI_StopIconIndex does.
constexpr int kBuiltinCount = static_cast<int>(sizeof kBuiltinIcons / sizeof kBuiltinIcons[0]);

// The longest name compared.
constexpr std::size_t kNameLimit = 39;

// The order is tied to the letters in GUI_IconColourLetter: the position of a letter there is the
// index here. Entries 1 to 6 are the half-bright colours and 9 to 14 their bright partners, so 'r'
// (1) is dark red and 'R' (9) is full red. The greys are at 7 and 8, with black first and white
// last. There must be 16 entries because GUI_IconPalette masks its index with 15.
const QRgb kStandard[16] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// The rows of a picture: split at line feeds and commas, up to "]" or the end.
template <class Row>
void ForEachRow(const std::string& picture, Row&& row) {
    // If there is no "]", find returns npos and substr takes the whole text. Anything behind the
    // bracket is ignored, so a picture may be followed by other text.
    const std::string body = picture.substr(0, picture.find(']'));
    std::size_t from = 0;
    // At most kIconSize rows are delivered, and further ones are ignored. If the text has fewer,
    // row is simply not called for the rest, so a caller has to give its result a starting value
    // first. The test uses <= so that an empty text still yields one empty row, as does a
    // separator at the very end when rows are left.
    for (int r = 0; r < kIconSize && from <= body.size(); ++r) {
        std::size_t end = body.find_first_of(",\n", from);
        // The last row has no separator behind it and runs to the end of the text.
        if (end == std::string::npos) end = body.size();
        // The array gets no value here, and both callbacks read all the cells of a row, so its
        // content comes entirely from ICON_ParseRow.
        std::array<char, ICON_SIZE> cells;
        ICON_ParseRow(body.substr(from, end - from), &cells);
        row(r, cells);
        // Steps over the separator. For "16w,w14Xw", nine characters long, the first row ends at 3
        // and the next begins at 4. That one ends at 9, so from becomes 10, which is greater than
        // the size and ends the loop.
        from = end + 1;
    }
}

}  // namespace

// The upper bound for walking through the table with the two accessors below; indexes start at 0.
int GUI_BuiltinIconCount() { return kBuiltinCount; }
// An index outside the table, including the -1 that a failed lookup returns, gives a null pointer
// instead of reading beyond the array. The caller has to test for it before using the result as a
// string.
const char* GUI_BuiltinIconName(int i) { return i >= 0 && i < kBuiltinCount ? kBuiltinIcons[i].name : nullptr; }
// Has the same range rule as the name accessor. The result is the text with repeat counts just as
// it stands in the table, which GUI_DrawPicture and GUI_PictureMask can take directly.
const char* GUI_BuiltinIconPicture(int i) { return i >= 0 && i < kBuiltinCount ? kBuiltinIcons[i].picture : nullptr; }

// Searches the table from the front and returns the first index whose whole name is equal, so a
// beginning such as "STO" does not find "STOP". Case does not matter in the request: "stop" is
// converted and matches. An empty or unknown name gives -1, which callers must check before they
// index the table.
int GUI_FindBuiltinIcon(const std::string& name) {
    // Works on a copy, so the caller's string keeps its case. The cut cannot produce a false
    // match, because the names in the table are all much shorter than the limit.
    std::string upper = name.substr(0, kNameLimit);
    // The cast to unsigned char matters where char is signed: a byte above 127 would otherwise
    // reach the conversion as a negative number.
    for (char& c : upper) c = static_cast<char>(STR_ToUpper(static_cast<unsigned char>(c)));
    for (int i = 0; i < kBuiltinCount; ++i)
        if (upper == kBuiltinIcons[i].name) return i;
    return -1;
}

int GUI_StopIconIndex() {
    // The table is searched on the first call only and the index kept for later ones. This cannot
    // go stale, since the table is constant.
    static const int stop = GUI_FindBuiltinIcon("STOP");
    return stop;
}

// Turns a letter of a picture into an index of kStandard. Lower case stands for the darker and
// upper case for the brighter colour, for example 'b' is 4 and 'B' is 12. Note that 'w' is light
// grey (7) while 'W' is white (15). Any other character, a blank included, gives -1, which
// GUI_DrawPicture turns into the background.
int GUI_IconColourLetter(char c) {
    // The position is the result, so the order must follow kStandard. Moving or inserting a letter
    // would recolour pictures without any error being reported.
    static const char kLetters[] = "@rgybmcwsRGYBMCS";
    // These three letters are not in the string below, so without the switch they would count as
    // unknown and be drawn as background. Each is a second name for a colour that the string also
    // has: 'X' equals '@', 'x' equals 's' and 'W' equals 'S'.
    switch (c) {
        case 'X': return 0;
        case 'x': return 8;
        case 'W': return 15;
        default: break;
    }
    // The null character has to be excluded because strchr also finds the terminator of the
    // string. It would return position 16, which is no colour index, instead of -1.
    const char* p = c ? std::strchr(kLetters, c) : nullptr;
    return p ? static_cast<int>(p - kLetters) : -1;
}

// Converts the packed form into plain picture text, so that the drawing and mask code has to deal
// with one form only. The result has one letter per cell, without repeat counts, and commas
// between the rows. At 16 by 16 cells that makes 256 letters and 15 commas, 271 characters.
std::string GUI_UnpackPicture(const std::string& packed) {
    // The text is cut at the "]" before decoding, the same end mark that ForEachRow uses for plain
    // pictures, so the bracket and what follows it never reach the decoder.
    const IconPixels px = ICON_DecodeSignature(packed.substr(0, packed.find(']')));
    std::string out;
    for (int r = 0; r < kIconSize; ++r) {
        // The comma is written before each row but the first, so the text ends with a cell and not
        // with a separator.
        if (r) out += ',';
        // The length is passed explicitly because a row is a fixed run of cells; without it,
        // append would look for a terminating null character.
        out.append(px[static_cast<std::size_t>(r)].data(), ICON_SIZE);
    }
    return out;
}

// Fills out with one colour index per cell, row by row. With mask set, empty cells get index 0,
// black, which suits an icon whose empty parts are cut out afterwards by a mask. Without it they
// get kIconBackground, a marker that GUI_IconPalette replaces with the background colour of the
// place where the icon is shown. The previous content of out does not matter.
void GUI_DrawPicture(const std::string& picture, IconIndices& out, bool mask) {
    const std::uint8_t background = mask ? 0 : kIconBackground;
    // Needed before the rows are read, because ForEachRow makes no call for rows the picture
    // lacks; those cells would otherwise keep whatever out held before.
    out.fill(background);
    ForEachRow(picture, [&](int r, const std::array<char, ICON_SIZE>& cells) {
        for (int c = 0; c < kIconSize; ++c) {
            const int colour = GUI_IconColourLetter(cells[static_cast<std::size_t>(c)]);
            // Cells are stored row after row, so row 2, column 3 is at 2 * 16 + 3 = 35 with 16
            // columns. GUI_IconImage reads with the same formula, and the two have to be changed
            // together.
            out[static_cast<std::size_t>(r * kIconSize + c)] = colour < 0 ? background : static_cast<std::uint8_t>(colour);
        }
    });
}

// Brings the three forms of an icon text to plain picture text, chosen by the first character. "="
// introduces a packed picture, ":" the name of a built-in one, as in ":STOP", and anything else is
// taken as the picture itself. The result is false only for an unknown name, and picture is then
// set to empty. An empty icon text takes the last way and returns true with an empty picture.
bool GUI_IconPictureText(const std::string& iconText, std::string* picture) {
    if (!iconText.empty() && iconText[0] == '=') {
        *picture = GUI_UnpackPicture(iconText.substr(1));
        return true;
    }
    if (!iconText.empty() && iconText[0] == ':') {
        std::string name = iconText.substr(1);
        // The name ends at a "]" if there is one, so ":STOP]" followed by more text still finds
        // STOP. This has to happen before the lookup, which compares the complete name.
        name = name.substr(0, name.find(']'));
        const int i = GUI_FindBuiltinIcon(name);
        *picture = i < 0 ? std::string() : kBuiltinIcons[i].picture;
        // False tells the caller that the name is unknown. picture has been overwritten by then in
        // either case, so an old value cannot be mistaken for the icon.
        return i >= 0;
    }
    *picture = iconText;
    // A plain picture is not examined here. True therefore means that a text is available, not
    // that it contains anything to draw; unknown letters show up only in GUI_DrawPicture, as
    // background.
    return true;
}

// Resolves the text and draws it in one step, with mask passed on unchanged. In contrast to
// GUI_MakeWindowIcon it also draws when the name is unknown, so out is filled whatever the result.
// The return value is the only sign that the icon was not found.
bool GUI_DrawIconText(const std::string& iconText, IconIndices& out, bool mask) {
    std::string picture;
    // The result is kept rather than acted on at once, because the drawing below must run in both
    // cases. For an unknown name picture is empty, and the rows behind the first then keep the
    // plain background.
    const bool found = GUI_IconPictureText(iconText, &picture);
    GUI_DrawPicture(picture, out, mask);
    return found;
}

// Builds one 16-bit word per row in which a set bit means a transparent cell. The highest bit
// belongs to the leftmost column: column 0 is 0x8000 and column 15 is 0x0001. If columns 6 to 9 of
// a row are painted and the others blank, the bits 0x03C0 are cleared and the word is 0xFC3F.
std::array<std::uint16_t, kIconSize> GUI_PictureMask(const std::string& picture) {
    std::array<std::uint16_t, kIconSize> bits;
    // Everything starts out transparent, so rows missing from a short picture do not appear at
    // all. The loop below can only clear bits.
    bits.fill(0xFFFF);
    ForEachRow(picture, [&](int r, const std::array<char, ICON_SIZE>& cells) {
        // Only a blank is transparent. A cell with the letter 'w' counts as painted although it
        // may look like a backdrop, and so does an unknown letter, which GUI_DrawPicture gives the
        // background index. The cast brings the inverted value back to 16 bits: for column 0 it is
        // 0x7FFF.
        for (int c = 0; c < kIconSize; ++c)
            if (cells[static_cast<std::size_t>(c)] != ' ') bits[static_cast<std::size_t>(r)] &= static_cast<std::uint16_t>(~(0x8000u >> c));
    });
    return bits;
}

QColor GUI_IconPalette(int index, QColor background) {
    // This test has to come before the masking below, which would turn the marker into one of the
    // sixteen standard colours.
    if (index == kIconBackground) return background;
    // Masking keeps the access inside the table for any index, so 17 gives the same colour as 1.
    return QColor(kStandard[index & 15]);
}

// Turns indexes into a picture without any transparency: rgb() returns the colour with full alpha,
// and background cells get the given colour as solid pixels. Cutting out the empty parts is left
// to GUI_MaskedIconImage, which is why the format already has an alpha channel.
QImage GUI_IconImage(const IconIndices& pixels, QColor background) {
    // A new QImage has undefined content. No fill is needed, because the loops set each pixel of
    // it.
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x)
            image.setPixel(x, y, GUI_IconPalette(pixels[static_cast<std::size_t>(y * kIconSize + x)], background).rgb());
    return image;
}

// Makes the cells whose mask bit is set fully transparent and leaves the others as they are in
// colour. The mask is expected in the layout of GUI_PictureMask, highest bit on the left. A row
// with 0xFC3F loses columns 0 to 5 and 10 to 15 and keeps the four in the middle. The image passed
// in is not changed.
QImage GUI_MaskedIconImage(const QImage& colour, const std::array<std::uint16_t, kIconSize>& mask) {
    // The conversion gives the result an alpha channel even if the source has none; without one,
    // the transparent value written below could not be stored.
    QImage out = colour.convertToFormat(QImage::Format_ARGB32);
    // Both bounds are limited, so a smaller image is not written beyond its edge and the mask is
    // not read beyond its last row. In a larger image the part outside the icon size stays
    // unmasked.
    for (int y = 0; y < std::min(out.height(), kIconSize); ++y)
        for (int x = 0; x < std::min(out.width(), kIconSize); ++x)
            if (mask[static_cast<std::size_t>(y)] & (0x8000u >> x)) out.setPixel(x, y, qRgba(0, 0, 0, 0));
    return out;
}

// Runs the whole way from an icon text to a QIcon: resolve the text, draw the indexes, colour
// them, then cut out the blank cells. A null icon is returned for an empty text, for an unknown
// built-in name, and whenever the bitmap setting is off. Since it creates a pixmap, it may be
// called only after the application object exists.
QIcon GUI_MakeWindowIcon(const std::string& iconText) {
    // The empty text has to be caught here, because GUI_IconPictureText accepts it and returns
    // true. Checking the setting first also saves the drawing when no icons are wanted.
    if (iconText.empty() || !GUI_Settings().bitmap) return QIcon();
    std::string picture;
    if (!GUI_IconPictureText(iconText, &picture)) return QIcon();
    IconIndices pixels;
    // Drawn with the mask option, so empty cells are black rather than the background marker.
    // Those that are blank in the picture vanish in the last step anyway.
    GUI_DrawPicture(picture, pixels, true);
    const QImage colour = GUI_IconImage(pixels, GUI_PaletteColour(kIconBackground));
    // The mask is taken from the same picture text as the colours, so both agree cell by cell. It
    // cannot be derived from the indexes, where an empty cell and a painted black one are both 0.
    return QIcon(QPixmap::fromImage(GUI_MaskedIconImage(colour, GUI_PictureMask(picture))));
}

// The leading colon selects the built-in table, so the icon depends on the entry ZQ7 being there;
// renaming that entry means changing this text too. The rules of GUI_MakeWindowIcon apply, so with
// the bitmap setting off the result is a null icon. GUI_CreateFrame installs it for the whole
// application.
QIcon GUI_ProgramIcon() { return GUI_MakeWindowIcon(":ZQ7"); }

}  // namespace qtfe

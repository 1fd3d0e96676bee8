/* Decoder libraries that fail: one without the entry (PROTO_MODULE_NO_ENTRY), one whose entry
   refuses the set-up with the answer PROTO_MODULE_ANSWER. */
#include "proto_api.h"

#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
#ifdef PROTO_MODULE_NO_ENTRY
int PROTO_Other(ProtoContext* c, int mode)
#else
int PROTO_Interface(ProtoContext* c, int mode)
#endif
{
    (void)mode;
    c->interfaceWord = 1;
    return PROTO_MODULE_ANSWER;
}

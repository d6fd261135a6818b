// A test disassembler whose initialisation refuses to start.
#include "dis_fake.h"

ZJ_PLUGIN int zjdis_init(ZjdisReadCallback, ZjdisSymbolCallback, const char** error)
{
    plugin_log("dis_refuse: init");
    *error = "test disassembler refuses to start";
    return 1;  // not looked at
}

FAKE_DISASSEMBLE("dis_refuse")

ZJ_PLUGIN void zjdis_term() { plugin_log("dis_refuse: term"); }

ZJ_DOS_NAME(zjdis_init, _ZJDIS_INIT)
ZJ_DOS_NAME(zjdis_disassemble, _ZJDIS_DISASSEMBLE)
ZJ_DOS_NAME(zjdis_term, _ZJDIS_TERM)

// A test disassembler that can decode but has no initialise entry.
#include "dis_fake.h"

FAKE_DISASSEMBLE("dis_noinit")
FAKE_DISASSEMBLE_64("dis_noinit")

ZJ_PLUGIN void zjdis_term() { plugin_log("dis_noinit: term"); }

ZJ_DOS_NAME(zjdis_disassemble, _ZJDIS_DISASSEMBLE)
ZJ_DOS_NAME(zjdis_disassemble_64, _ZJDIS_DISASSEMBLE_64)
ZJ_DOS_NAME(zjdis_term, _ZJDIS_TERM)

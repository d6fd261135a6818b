// A test disassembler with only the 64-bit entries, and terminate.
#include "dis_fake.h"

FAKE_INIT_64("dis_wide")
FAKE_DISASSEMBLE_64("dis_wide")
FAKE_REF_64(code, code_ref)

ZJ_PLUGIN void zjdis_term() { plugin_log("dis_wide: term"); }

ZJ_DOS_NAME(zjdis_init_64, _ZJDIS_INIT_64)
ZJ_DOS_NAME(zjdis_disassemble_64, _ZJDIS_DISASSEMBLE_64)
ZJ_DOS_NAME(zjdis_ref_code_64, _ZJDIS_REF_CODE_64)
ZJ_DOS_NAME(zjdis_term, _ZJDIS_TERM)

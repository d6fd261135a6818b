// The smallest test disassembler that loads everywhere: the 32-bit
// initialise and disassemble entries only.
#include "dis_fake.h"

FAKE_INIT("dis_only32")
FAKE_DISASSEMBLE("dis_only32")

ZJ_DOS_NAME(zjdis_init, _ZJDIS_INIT)
ZJ_DOS_NAME(zjdis_disassemble, _ZJDIS_DISASSEMBLE)

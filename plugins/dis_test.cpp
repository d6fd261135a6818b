// The full test disassembler: both entry sets, references, options and
// terminate. The option "upper" shows mnemonics in upper case, "lower" in
// lower case.
#include "dis_fake.h"

FAKE_INIT("dis_test")
FAKE_INIT_64("dis_test")
FAKE_DISASSEMBLE("dis_test")
FAKE_DISASSEMBLE_64("dis_test")
FAKE_REF(code, code_ref)
FAKE_REF(data, data_ref)
FAKE_REF_64(code, code_ref)
FAKE_REF_64(data, data_ref)

ZJ_PLUGIN int zjdis_options(const char* options, const char** message)
{
    plugin_log("dis_test: options %s", options);
    if (std::strcmp(options, "upper") == 0 || std::strcmp(options, "lower") == 0) {
        fake::upper_case = options[0] == 'u';
        return 1;
    }
    *message = "dis_test knows only upper and lower";
    return 0;
}

ZJ_PLUGIN void zjdis_term() { plugin_log("dis_test: term"); }

ZJ_DOS_NAME(zjdis_init, _ZJDIS_INIT)
ZJ_DOS_NAME(zjdis_init_64, _ZJDIS_INIT_64)
ZJ_DOS_NAME(zjdis_disassemble, _ZJDIS_DISASSEMBLE)
ZJ_DOS_NAME(zjdis_disassemble_64, _ZJDIS_DISASSEMBLE_64)
ZJ_DOS_NAME(zjdis_ref_code, _ZJDIS_REF_CODE)
ZJ_DOS_NAME(zjdis_ref_data, _ZJDIS_REF_DATA)
ZJ_DOS_NAME(zjdis_ref_code_64, _ZJDIS_REF_CODE_64)
ZJ_DOS_NAME(zjdis_ref_data_64, _ZJDIS_REF_DATA_64)
ZJ_DOS_NAME(zjdis_options, _ZJDIS_OPTIONS)
ZJ_DOS_NAME(zjdis_term, _ZJDIS_TERM)

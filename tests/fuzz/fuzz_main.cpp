// A libFuzzer program of one target (QMP_FUZZ_TARGET names it); built by ./qmp fuzz.
#include "FuzzTargets.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Run(QStringLiteral(QMP_FUZZ_TARGET), QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

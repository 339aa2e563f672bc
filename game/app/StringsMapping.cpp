#include "game/app/StringsMapping.h"

CStringsMapping& CStringsMapping::GetInstance()
{
    static CStringsMapping mapping;
    return mapping;
}

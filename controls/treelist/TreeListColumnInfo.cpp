/*
 * Builds one default column on first use; references to it stay valid.
 */
#include "treelist/TreeListColumnInfo.h"

namespace QUORVANE
{

wxTreeListColumnInfo const& wxTreeListColumnInfo::Invalid()
{
    static wxTreeListColumnInfo const invalid;
    return invalid;
}

} // namespace QUORVANE

/*
 * Gives back a list row's title reference when the row's data is destroyed.
 */
#include "ListDataTile.h"

#include "TitleFile.h"

ListDataTile::~ListDataTile()
{
    if (m_pTitle) m_pTitle->Release();
}

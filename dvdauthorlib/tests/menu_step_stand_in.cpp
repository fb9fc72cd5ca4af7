// Stand-in for the menus step in the run tests: what it does with the menu switched off (a
// disc without menu pages), so the driver can be tested on its own.
#include "dvdAuthorXml.h"
#include "dvdSimpleProject.h"

xmlnode_t* dvdSimpleProject::GenerateMenus()
{
    newTask(m_menuWeight, 0, "Creating menus");
    xmlnode_t* menus = AuthorXmlNewMenus(m_videoFormat);
    AuthorXmlAddNoMenuPgc(menus, m_jumppad);
    taskProgress(100);
    if (IsAborted()) {
        xmlnode_free(menus);
        return nullptr;
    }
    return menus;
}

int dvdSimpleProject::LoadMenu_selfdef()
{
    return -1;
}

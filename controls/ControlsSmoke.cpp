// Placeholder translation unit until the first control lands.
namespace controls_placeholder
{
int unused = 0;
}

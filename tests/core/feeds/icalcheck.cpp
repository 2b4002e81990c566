// icalcheck FILE: reads an iCalendar file with libical, an implementation independent of the
// one that wrote it. Prints "<events> events, <errors> errors" and each error libical noted
// (its X-LIC-ERROR properties, also those of the RFC's rules on which properties a component
// must and may hold); exit code 0 only for a file with events and without errors.
#include <libical/ical.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int errors(icalcomponent *c, int depth)
{
    int n = 0;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        std::fprintf(stderr, "%s: %s\n", icalcomponent_kind_to_string(icalcomponent_isa(c)), icalproperty_get_xlicerror(p));
        ++n;
    }
    for (icalcomponent *k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
         k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        n += errors(k, depth + 1);
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: icalcheck FILE\n", stderr);
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "icalcheck: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string s = text.str();
    icalcomponent *cal = icalparser_parse_string(s.c_str());
    if (!cal || icalcomponent_isa(cal) != ICAL_VCALENDAR_COMPONENT) {
        std::fputs("icalcheck: no VCALENDAR\n", stderr);
        return 1;
    }
    icalrestriction_check(cal);
    const int bad = errors(cal, 0);
    const int events = icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT);
    std::printf("%d events, %d errors\n", events, bad);
    icalcomponent_free(cal);
    return bad == 0 && events > 0 ? 0 : 1;
}

// make_sample_content: draws, records and copies the data files of the sample content
// from its recipes into the build's staging copy of content/.
#include "tools/make_sample_content/SampleContent.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_sample_content <recipes.json> <output folder>\n"
                     "  writes every output of the recipes below the output folder\n";
        return 2;
    }
    return zj::tools::sample::RunRecipes(argv[1], argv[2], std::cerr) ? 0 : 1;
}

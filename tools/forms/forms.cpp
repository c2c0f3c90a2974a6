/*
 * Pairs each output file name with the function making its text, in the order main writes them.
 */
#include "tools/forms/forms.h"

const std::vector<FormFile>& forms_All() {
  static const std::vector<FormFile> kFiles = {
      {"title.txt", forms_Title},
      {"curtains.txt", forms_Curtains},
      {"tent.obj", forms_Tent},
      {"shaft.scene", forms_Shaft},
  };
  return kFiles;
}

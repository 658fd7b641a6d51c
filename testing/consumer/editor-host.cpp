#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "myrel/editor/DefinitionTypeDisplay.h"
#include "myrel/gamebin/Control.h"
#include "myrel/gamebin/DefinitionType.h"
#include "myrel/gamebin/LinkReferences.h"
#include "myrel/gamebin/Member.h"

using namespace Myrel::ContentManagement::GameBIN;

// A host of the editor controls: the record editor over a type built in code, and the entry
// picker that the library installs once the application exists.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (!LinkReferences::DefaultEntryPicker()) return 1;
  DefinitionType type(false, "CREATURE");
  auto body = std::make_unique<Control>(0x1A2Bu, "Body");
  body->Members().AddMember(std::make_unique<Member>(MemberType::INT, "Health", std::nullopt, nullptr));
  type.AddControl(std::move(body));
  LinkReferences refs;
  DefinitionTypeDisplay display(type, &refs);
  const auto* tree = display.findChild<QTreeWidget*>("tvMembers");
  if (tree == nullptr || tree->topLevelItemCount() != 1) return 2;
  std::printf("%s\n", tree->topLevelItem(0)->child(0)->text(0).toStdString().c_str());
  return 0;
}

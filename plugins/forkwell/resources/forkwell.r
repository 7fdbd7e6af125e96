# Forkwell's own resources. 'ExtW' 128 marks the plug-in's base file: the file that holds it is
# the bottom entry of the resource-file stack. It lists no types of its own, so it changes no
# file's type by extension.
resource 'ExtW' 128 "Types" end

# Forkwell's own resources. 'ExtW' 128 marks the plug-in's base file: the file that holds it is
# the bottom entry of the resource-file stack.

resource 'ExtW' 128 "Types"
  le32 'rsrc'  fixed 3 "rsr"  33 "Resource file"
  le32 'OSRS'  fixed 3 "osr"  33 "Data resource file"
end

# Corvid's resource-number map is empty: its own numbers stand as they are, which the toolkit's
# lookup keeps when a number has no entry.
resource 'XRMP' 15000 "Map"
  le16 0
end
